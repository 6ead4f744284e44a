// The headless wave devices: one output device and one input device that run
// on the program's clock at 22050 samples per virtual second, with faults on
// demand for tests and fault runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/wave/wave_backend.h"

constexpr int kMaxFaultIndex = 63;

struct VirtualWaveFaults {
  bool noOutputDevice = false;  // no-output-device: the output device count is 0
  bool noFormat = false;        // no-format: no device accepts the format
  bool openFails = false;       // open-fails: opening the output device fails
  bool inOpenFails = false;     // in-open-fails: opening the input device fails
  uint64_t writeFails = 0;      // write-fails=K: bit K, the K-th write after a reset
  uint64_t addFails = 0;        // add-fails=K: bit K, the K-th add since the input opened
  int prepareFails = -1;        // prepare-fails=K: output prepares K and later (-1: none)
};

// Comma-separated specs; false with a clear message for anything unknown.
bool ParseWaveFaults(const std::string& spec, VirtualWaveFaults* faults, std::string* error);

// The headless front end's back end, for StartWaveBackend.
extern const WaveDriver kVirtualWave;

// For in-process tests, once the virtual back end is started.
void SetVirtualWaveFaults(const VirtualWaveFaults& faults);
// What the input device records from (then silence); replaces any --mic file.
void SetVirtualMicSamples(std::vector<int16_t> samples);
// Sees every sample the output device plays, as it plays it.
using WaveTapFn = void (*)(const int16_t* samples, size_t count, void* context);
void SetVirtualOutputTap(WaveTapFn tap, void* context);
