// The processors of the seven module kinds. Each fills the block of the module
// at `index` from the blocks of the modules wired to its inputs.
#pragma once
#include <cstdint>

void ProcessOscillator(int32_t index);
void ProcessNoise(int32_t index);
void ProcessVolume(int32_t index);
void ProcessAdder(int32_t index);
void ProcessMultiplier(int32_t index);
void ProcessSpeaker(int32_t index);
void ProcessMicrophone(int32_t index);
