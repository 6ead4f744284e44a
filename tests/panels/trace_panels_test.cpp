// The Adder, Multiplier, Noise, Microphone and Volume Control panels: where
// their traces go, the Multiplier's widening of g_panelWidth, and the volume slider.
#include "fixture.h"
#include "panels/panels.h"
#include "patch/patch.h"
#include "platform/ui/controls.h"
#include "platform/core/window.h"
#include "resources/ids.h"

using TracePanelTest = PanelTest;

// Flat blocks lie on the middle row of each trace: with a client height of 86
// the thirds are 29 high at 0, 29 and 58.
TEST_F(TracePanelTest, TwoInputPanelsDrawConnectedInputsThenTheirOwnBlock) {
  struct Case {
    int index;
    int32_t in0, in1;
    bool rows[3];  // green on the middle rows 14, 43, 72
  };
  for (Case c : {Case{kAdder, -1, -1, {false, false, true}}, Case{kAdder, kOsc4, -1, {true, false, true}},
                 Case{kAdder, -1, kNoise, {false, true, true}},
                 Case{kMultiplier, kVolume4, kVolume600, {true, true, true}}}) {
    SCOPED_TRACE(testing::Message() << c.index << " " << c.in0 << " " << c.in1);
    g_modules[c.index].inputs[0] = c.in0;
    g_modules[c.index].inputs[1] = c.in1;
    Open(c.index);
    for (int t = 0; t < 3; t++) EXPECT_EQ(Pixel(100, 14 + 29 * t) == kGreen, c.rows[t]) << t;
    EXPECT_EQ(Pixel(100, 14 + 29 * 2 - 1), kBlack);
  }
}

// The evaluator's repaint does not erase, so a disconnected input's last
// trace stays until the panel is opened again.
TEST_F(TracePanelTest, DisconnectedInputTraceStaysUntilReopened) {
  Open(kMultiplier);
  ASSERT_EQ(Pixel(100, 14), kGreen);
  g_modules[kMultiplier].inputs[0] = -1;
  EvaluatePatch();
  EXPECT_EQ(Pixel(100, 14), kGreen);
  Open(kMultiplier);
  EXPECT_EQ(Pixel(100, 14), kBlack);
}

TEST_F(TracePanelTest, MultiplierPaintWidensThePanelWidthForLaterPanels) {
  Open(kAdder);
  EXPECT_EQ(g_panelWidth, 240);
  Open(kMultiplier);
  EXPECT_EQ(g_panelWidth, 241);
  Open(kNoise);
  EXPECT_EQ(GetClientRect(g_panel).right, 241);
  EXPECT_EQ(ControlRect(Child(IDC_PLAY)).left, 199);
  // The right side of the outline is off the screen now.
  EXPECT_NE(Pixel(239, 60), kGreen);
  // Painting it again, or opening it again, widens nothing more.
  for (int i = 0; i < 12; i++) Open(kMultiplier);
  EXPECT_EQ(g_panelWidth, 241);
}

TEST_F(TracePanelTest, NoiseAndMicrophoneTraceFillsThePanel) {
  for (int index : {kNoise, kMicrophone}) {
    SCOPED_TRACE(index);
    FillBlock(g_modules[index].samples, 0);
    g_modules[index].samples[0] = 1;
    g_modules[index].samples[67] = -1;
    Open(index);
    // 0 lies at 86 - 1 * 86 / 2 = row 43; the panel behind it is black.
    EXPECT_EQ(Pixel(120, 43), kGreen);
    EXPECT_EQ(Pixel(120, 42), kBlack);
    EXPECT_EQ(Pixel(120, 44), kBlack);
  }
}

class VolumeTest : public PanelTest {
 protected:
  Window Slider() { return Child(IDC_VOLUME_SLIDER); }
  void Slide(int position) {
    SendMessage(Slider(), TBM_SETPOS, 1, position);
    SendMessage(g_panel, WM_HSCROLL, TB_THUMBTRACK, WindowParam(Slider()));
  }
};

TEST_F(VolumeTest, SliderShowsTheLevelAndTheTraceIsTheLowerHalf) {
  g_modules[kVolume4].param = 73;
  Open(kVolume4);
  Rect r = ControlRect(Slider());
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{2, 2, 200, 45}));
  EXPECT_EQ(SendMessage(Slider(), TBM_GETRANGEMIN, 0, 0), 0);
  EXPECT_EQ(SendMessage(Slider(), TBM_GETRANGEMAX, 0, 0), 100);
  EXPECT_EQ(SendMessage(Slider(), TBM_GETPOS, 0, 0), 73);
  // Silent block, trace 43 high from y = 43: middle row 64.
  EXPECT_EQ(Pixel(120, 64), kGreen);
  EXPECT_EQ(Pixel(120, 63), kBlack);
}

TEST_F(VolumeTest, EveryMoveStoresAndEvaluates) {
  Open(kVolume4);
  for (int position : {80, 0, 100, 50}) {
    Slide(position);
    EXPECT_EQ(g_modules[kVolume4].param, position);
    EXPECT_EQ(Heard(kVolume4).param, position);
  }
  SendMessage(Slider(), TBM_SETPOS, 1, 20);  // moved, but the message names another window
  EXPECT_EQ(SendMessage(g_panel, WM_HSCROLL, TB_THUMBTRACK, WindowParam(Child(IDC_PLAY))), 0);
  EXPECT_EQ(g_modules[kVolume4].param, 50);
  EXPECT_EQ(Heard(kVolume4).param, 50);
}
