// The SDL2 back end's input device (wave_sdl.cpp holds the table).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/wave/wave_backend.h"

// What the input records when a --mic file was given; empty: the capture
// device, or silence when there is none.
void SetSdlInputSource(std::vector<int16_t> samples);
// Ends the input for good without touching the headers still queued.
void DropSdlInput();
void NoteSdlCaptureRemoved(uint32_t which);

// The input device's record, and the calls of its table entries.
WaveInDevice* SdlInputDevice();
uint32_t SdlInOpen(WaveIn* in, uint32_t device, const WaveFormat* format, Window notify);
void SdlInBegin();
void SdlInEnd();
void SdlInSetStarted(bool started, bool reset);
