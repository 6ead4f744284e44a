// A main window whose procedure routes the diagram's messages as the
// program's main window does, the drawing resources the app would make, and a
// module table filled directly by the tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "state/drawing.h"
#include "state/layout.h"
#include "state/interaction.h"
#include "state/model.h"
#include "state/shared.h"
#include "platform/core/types.h"

extern int g_evaluations;    // calls of the EvaluatePatch double
extern int g_panelsCreated;  // panels created through OpenSelectedPanel
extern int g_paints;         // WM_PAINT messages of the main window

class DiagramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Appends a module with its icon centred at (x, y), every slot free.
  static int32_t Place(uint16_t iconId, uint32_t inputs, uint32_t outputs, int32_t x, int32_t y);
  // Writes the link source -> input slot of destination on both sides.
  static void Link(int32_t source, int32_t destination, int32_t slot);
  static void Paint();
  static Color At(int32_t x, int32_t y);  // a pixel of the off-screen surface

  // The stylus at diagram coordinates, through the main window's messages.
  static void Press(int32_t x, int32_t y);
  static void MoveTo(int32_t x, int32_t y);
  static void Release(int32_t x, int32_t y);
};

constexpr int32_t kWidth = 240;  // the diagram of the 240 by 320 screen
constexpr int32_t kHeight = 207;
constexpr int32_t kTopOnScreen = 26 + 87;

constexpr Color kBlack = Rgb(0, 0, 0);
constexpr Color kRed = Rgb(255, 0, 0);
constexpr Color kGreen = Rgb(0, 255, 0);
constexpr Color kYellow = Rgb(255, 255, 0);
