// The Web Audio wave devices of the web front end. The page's sound device
// (an AudioWorklet) asks for output samples and sends recorded ones; both
// arrive as page events on the program's thread, so no lock is needed.
#pragma once
#include <cstdint>
#include "platform/wave/wave_backend.h"

// The back end a front end hands to the run; its devices open when the
// program opens them.
extern const WaveDriver kWebWave;

// The sound device asks for `count` output samples: plays them from the
// queue and hands them over (fewer, or none, when the output is paused or
// the chain has ended).
void WebWaveNeedSamples(uint32_t count);
// The sound device recorded these samples (22050 Hz, while capturing).
void WebWaveRecorded(const int16_t* samples, uint32_t count);
