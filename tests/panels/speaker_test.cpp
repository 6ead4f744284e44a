// The Speaker panel: zoom radios, the trace in the lower two thirds, and zoom
// changing only the display.
#include "fixture.h"
#include "panels/panels.h"
#include "platform/ui/controls.h"
#include "platform/core/window.h"
#include "resources/ids.h"

using SpeakerTest = PanelTest;

TEST_F(SpeakerTest, ZoomRadiosAndTheCheckedOne) {
  struct Case {
    int32_t zoom;
    int checked;  // 0: none
  };
  for (Case c : {Case{1, IDC_ZOOM_X1}, Case{8, IDC_ZOOM_X8}, Case{32, IDC_ZOOM_X32}, Case{5, 0}}) {
    SCOPED_TRACE(c.zoom);
    g_modules[0].param = c.zoom;
    Open(kSpeaker);
    const int ids[] = {IDC_ZOOM_X1, IDC_ZOOM_X8, IDC_ZOOM_X32};
    const char* texts[] = {"x 1", "x 8", "x 32"};
    for (int i = 0; i < 3; i++) {
      Window radio = Child(ids[i]);
      Rect r = ControlRect(radio);
      EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
                (std::vector<int>{2 + 50 * i, 2, 52 + 50 * i, 19}));
      EXPECT_EQ(Text(radio), texts[i]);
      EXPECT_EQ(SendMessage(radio, BM_GETCHECK, 0, 0), ids[i] == c.checked ? BST_CHECKED : BST_UNCHECKED);
    }
  }
}

// Samples at every eighth index are high, so only a zoom of 8 puts the trace
// on the trace's top row (y = 28); the zoom repaints at once without evaluating.
TEST_F(SpeakerTest, ZoomRedrawsTheTraceAndDoesNotEvaluate) {
  FillBlock(g_modules[0].samples, -1000);
  for (int k = 0; k < 239; k++) g_modules[0].samples[k * 8] = 1000;
  Open(kSpeaker);
  EXPECT_EQ(Pixel(102, 28), kBlack);
  const int evaluations = doubles::g_evaluations;
  SendMessage(g_panel, WM_COMMAND, IDC_ZOOM_X8, 0);
  EXPECT_EQ(g_modules[0].param, 8);
  EXPECT_EQ(Pixel(102, 28), kGreen);
  EXPECT_EQ(Pixel(102, 27), kBlack);
  SendMessage(g_panel, WM_COMMAND, IDC_ZOOM_X32, 0);
  EXPECT_EQ(g_modules[0].param, 32);
  EXPECT_EQ(Pixel(102, 28), kBlack);
  EXPECT_EQ(doubles::g_evaluations, evaluations);
  EXPECT_EQ(Text(Child(IDC_PLAY)), "Play");
}

TEST_F(SpeakerTest, SilentBlockShowsAFlatTraceOnBlack) {
  Open(kSpeaker);
  // Trace 57 rows high from y = 28: the middle row is 28 + 28.
  EXPECT_EQ(Pixel(10, 56), kGreen);
  EXPECT_EQ(Pixel(230, 56), kGreen);
  EXPECT_EQ(Pixel(10, 55), kBlack);
  EXPECT_EQ(Pixel(170, 10), kBlack);
}

TEST_F(SpeakerTest, ReopeningKeepsTheChosenZoom) {
  Open(kSpeaker);
  SendMessage(g_panel, WM_COMMAND, IDC_ZOOM_X32, 0);
  Open(kNoise);
  Open(kSpeaker);
  EXPECT_EQ(SendMessage(Child(IDC_ZOOM_X32), BM_GETCHECK, 0, 0), BST_CHECKED);
}
