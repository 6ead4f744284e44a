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

// Where the Speaker's processor hands its block: the audio engine's output
// loop, installed by the patch with the Speaker (dsp knows no device).
using BlockOutputFn = int (*)(const int16_t* block);
extern BlockOutputFn g_speakerOutput;

// The oscillator's whole cycles per block for a requested frequency, and the
// effective frequency those cycles give (what it actually plays).
int32_t OscillatorCycles(int32_t frequency);
float OscillatorFrequency(int32_t cycles);
// Noise: the sample for one drawn integer r in 0..32767.
int16_t NoiseSample(int32_t r);
