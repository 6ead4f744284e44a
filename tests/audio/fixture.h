// The audio engine on the virtual wave devices: a main window that routes
// the capture messages as the program's does, a module table with a
// Microphone slot, and a tap on everything the output plays.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/internal.h"
#include "state/shared.h"
#include "state/drawing.h"
#include "state/layout.h"
#include "state/interaction.h"
#include "state/model.h"
#include "platform/wave/wave_backend.h"

constexpr int32_t kMicIndex = 1;

// Samples 0, 1, ... offset by base, wrapping within int16.
std::vector<int16_t> Ramp(size_t count, int base);

class AudioEngine : public testing::Test {
 public:
  static std::vector<int16_t> played_;  // everything the output played
  static int evaluations_;              // evaluate commands the main window got

 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts the virtual back end with these options (faults in options.fault).
  void StartBackend(const WaveOptions& options);
  // OpenAudio as start-up calls it.
  int Open();
  // Start-up's loop, then the first Play with block.
  void StartPlaying(const std::vector<int16_t>& block);
  uint64_t Position();
  int QueuedOutputBuffers();

  std::vector<int16_t> micBlock_ = std::vector<int16_t>(kSamplesPerBlock);
};
