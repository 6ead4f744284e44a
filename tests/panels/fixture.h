// A headless screen with a 240 by 294 main window at (0, 26), the shared
// layout and drawing objects of a 240-pixel screen, the seven panel classes
// and a module table holding the start-up patch plus an Adder (6), a Noise
// module (7) and a Microphone (8).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "doubles.h"
#include "state/drawing.h"
#include "state/layout.h"
#include "state/shared.h"
#include "state/interaction.h"
#include "state/model.h"
#include "platform/core/types.h"

constexpr int kSpeaker = 0, kOsc4 = 1, kOsc600 = 2, kMultiplier = 3, kVolume4 = 4, kVolume600 = 5;
constexpr int kAdder = 6, kNoise = 7, kMicrophone = 8;
constexpr Color kGreen = Rgb(0, 255, 0);
constexpr Color kBlack = Rgb(0, 0, 0);
constexpr Color kWhite = Rgb(255, 255, 255);

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens the panel of module index, as a selection does.
  void Open(int index);
  // A pixel of the main window's client area as the screen shows it.
  Color Pixel(int x, int y);
  Window Child(int id) const;
  // Client rectangle of a control in the panel's coordinates.
  Rect ControlRect(Window control) const;
  std::string Text(Window window) const;
  void SendCommand(int id);
  // A record as the last complete evaluation read it: what sounds.
  static const Module& Heard(int index) { return doubles::g_heard[index]; }

  Window main_ = nullptr;
};

std::string Narrow(const char16_t* text);
// Fills a block with one value.
void FillBlock(int16_t* block, int16_t value);
