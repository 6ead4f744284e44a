// The plotter: sample stride, vertical scale, the limits of later vertices,
// flat blocks and the bitmap it leaves in g_traceDC.
#include <vector>

#include "fixture.h"
#include "panels/panels.h"
#include "platform/core/paint.h"
#include "platform/core/window.h"

class TraceTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    strip_ = CreateWindowEx(0, u"PanelTestMain", u"", WS_CHILD, 0, 0, 240, 86, main_, 0, nullptr);
    FillBlock(block_, 0);
  }
  // Rows of column x of the trace bitmap that are green.
  std::vector<int> GreenRows(int x, int height) {
    std::vector<int> rows;
    for (int y = 0; y < height; y++) {
      if (GetPixel(g_traceDC, x, y) == kGreen) rows.push_back(y);
    }
    return rows;
  }
  Window strip_ = nullptr;
  int16_t block_[kSamplesPerBlock];
};

// Only the samples at multiples of the stride are high, so the trace runs
// along row 0 exactly when the plotter reads every step-th sample.
TEST_F(TraceTest, ReadsEveryStepthSampleForEachZoom) {
  struct Case {
    uint32_t zoom;
    int step;
  };
  for (Case c : {Case{1, 67}, Case{8, 8}, Case{32, 2}}) {
    SCOPED_TRACE(c.zoom);
    FillBlock(block_, -10000);
    for (int k = 0; k < 239; k++) block_[k * c.step] = 10000;
    PlotTrace(strip_, 240, 57, block_, c.zoom);
    for (int x = 0; x < 238; x++) EXPECT_EQ(GreenRows(x, 57), std::vector<int>{0}) << "x=" << x;
    // 239 vertices: nothing right of x = 238.
    EXPECT_TRUE(GreenRows(239, 57).empty());
  }
}

TEST_F(TraceTest, StepFollowsPanelWidthNotTheWidthArgument) {
  g_panelWidth = 340;  // step 16384 / 341 = 48
  FillBlock(block_, -10000);
  for (int k = 0; k < 239; k++) block_[k * 48] = 10000;
  PlotTrace(strip_, 240, 57, block_, 1);
  for (int x = 0; x < 238; x++) ASSERT_EQ(GreenRows(x, 57), std::vector<int>{0}) << "x=" << x;
}

// Full range: the high value on row 0, 0 on row 28 of 57, the low value on
// row 57, just below the bitmap.
TEST_F(TraceTest, ScalesTheBlockRangeToTheHeight) {
  for (int i = 0; i < kSamplesPerBlock; i++) {
    int vertex = i / 67;
    block_[i] = vertex < 100 ? 32767 : vertex < 200 ? 0 : -32768;
  }
  PlotTrace(strip_, 240, 57, block_, 1);
  EXPECT_EQ(GreenRows(50, 57), std::vector<int>{0});
  EXPECT_EQ(GreenRows(150, 57), std::vector<int>{28});
  EXPECT_TRUE(GreenRows(220, 57).empty());
}

TEST_F(TraceTest, OnlyMinus32768IsDrawnBelowTheBitmap) {
  FillBlock(block_, -32768);
  PlotTrace(strip_, 240, 57, block_, 1);
  for (int x = 0; x < 240; x += 7) EXPECT_TRUE(GreenRows(x, 57).empty()) << "x=" << x;
}

TEST_F(TraceTest, FlatBlockLiesOnTheMiddleRow) {
  for (int16_t level : {int16_t(0), int16_t(32767), int16_t(-32767), int16_t(1234)}) {
    SCOPED_TRACE(level);
    FillBlock(block_, level);
    PlotTrace(strip_, 240, 57, block_, 1);
    for (int x = 0; x < 238; x += 13) EXPECT_EQ(GreenRows(x, 57), std::vector<int>{28});
  }
}

// Later vertices stop at the client's bottom (86) even in a taller bitmap; the
// first one does not, so the first segment climbs from row 120.
TEST_F(TraceTest, LaterVerticesAreLimitedToTheClientArea) {
  FillBlock(block_, -32767);
  block_[5] = 32767;
  PlotTrace(strip_, 240, 120, block_, 1);
  EXPECT_EQ(GreenRows(100, 121), std::vector<int>{86});
  bool below = false;
  for (int y = 87; y < 120; y++) below |= GetPixel(g_traceDC, 0, y) == kGreen;
  EXPECT_TRUE(below);
}

TEST_F(TraceTest, EachPlotReplacesTheBitmapAndBlacksItOut) {
  FillBlock(block_, 0);
  block_[0] = 100;
  PlotTrace(strip_, 240, 57, block_, 1);
  Surface* dc = g_traceDC;
  Bitmap* first = g_traceBitmap;
  PlotTrace(strip_, 200, 29, block_, 1);
  EXPECT_EQ(g_traceDC, dc);
  EXPECT_NE(g_traceBitmap, first);
  EXPECT_EQ(GetSelectedBitmap(g_traceDC), g_traceBitmap);
  Size size = GetBitmapSize(g_traceBitmap);
  EXPECT_EQ(size.cx, 200);
  EXPECT_EQ(size.cy, 29);
  EXPECT_EQ(GetPixel(g_traceDC, 150, 5), kBlack);
}

// A screen wider than the 250-vertex buffer still gets its full trace.
TEST_F(TraceTest, WideWindowDrawsAllItsVertices) {
  g_panelWidth = g_tracePoints = 400;
  Window wide = CreateWindowEx(0, u"PanelTestMain", u"", WS_CHILD, 0, 0, 400, 86, main_, 0, nullptr);
  FillBlock(block_, 0);
  PlotTrace(wide, 400, 57, block_, 1);
  EXPECT_EQ(GetPixel(g_traceDC, 397, 28), kGreen);
  EXPECT_EQ(GetPixel(g_traceDC, 399, 28), kBlack);
}
