// The SDL2 back end's input device (wave_sdl.cpp holds the table).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/wave/wave.h"

// What the input records when a --mic file was given; empty: the capture
// device, or silence when there is none.
void SetSdlInputSource(std::vector<int16_t> samples);
// Ends the input for good without touching the headers still queued.
void DropSdlInput();
void NoteSdlCaptureRemoved(uint32_t which);

uint32_t SdlInOpen(WaveIn* in, uint32_t device, const WaveFormat* format, Window notify);
uint32_t SdlInPrepare(WaveIn in, WaveHeader* header);
uint32_t SdlInUnprepare(WaveIn in, WaveHeader* header);
uint32_t SdlInAddBuffer(WaveIn in, WaveHeader* header);
uint32_t SdlInStart(WaveIn in);
uint32_t SdlInStop(WaveIn in);
uint32_t SdlInReset(WaveIn in);
uint32_t SdlInClose(WaveIn in);
uint32_t SdlInStarted(WaveIn in, bool* started);
bool SdlInHolds(WaveIn in, const WaveHeader* header);
