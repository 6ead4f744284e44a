// The audio engine's own steps, shared by its files.
#pragma once
#include <cstdint>
#include "platform/core/types.h"
#include "platform/wave/wave.h"

constexpr uint32_t kWaveHeaderSize = sizeof(WaveHeader);

uint32_t OpenOutputDevice(Window window);
uint32_t OpenInputDevice(Window window);
void CloseOutputDevice();
void CloseInputDevice();
int AllocateAudioBuffers();
int FreeAudioBuffers();
