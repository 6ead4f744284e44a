// The Web Audio wave devices of the web front end. The page's sound device
// (an AudioWorklet) plays what it is handed by itself and sends recorded
// samples; both arrive as page events on the program's thread, so no lock is
// needed.
#pragma once
#include <cstdint>
#include "platform/wave/wave_backend.h"

// The back end a front end hands to the run; its devices open when the
// program opens them.
extern const WaveDriver kWebWave;

// Hands the sound device what the output plays from now on, when that
// changed since it was last told (called once the program is idle).
void WebWaveFlushOutput();
// The sound device has played all it was handed and the chain goes on.
void WebWaveNeedSamples();
// The sound device recorded these samples (22050 Hz, while capturing).
void WebWaveRecorded(const int16_t* samples, uint32_t count);
