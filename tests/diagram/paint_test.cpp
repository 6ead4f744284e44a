// Pixels of the diagram paint on the 240 by 207 diagram of the 240 by 320 screen.
#include <vector>

#include "fixture.h"
#include "platform/core/frontend.h"
#include "platform/core/paint.h"
#include "platform/core/resources.h"
#include "platform/core/window.h"
#include "resources/ids.h"

namespace {

// The connector marker, top row first: a plug pointing right.
constexpr const char* kMarkerRows[kMarkerHeight] = {"RRRRGGKK", "RYYYGGGK", "RYYYYGGG", "RYYYGGGK",
                                                    "RRRRGGKK"};

Color MarkerColor(char c) {
  switch (c) {
    case 'R': return kRed;
    case 'Y': return kYellow;
    case 'G': return kGreen;
    default: return kBlack;
  }
}

::testing::AssertionResult MarkerAt(int32_t x, int32_t y) {
  for (int32_t row = 0; row < kMarkerHeight; ++row) {
    for (int32_t col = 0; col < kMarkerWidth; ++col) {
      Color got = GetPixel(g_diagramDC, x + col, y + row);
      if (got != MarkerColor(kMarkerRows[row][col]))
        return ::testing::AssertionFailure() << "marker pixel (" << col << ", " << row << ") at (" << x + col
                                             << ", " << y + row << ") is " << std::hex << got;
    }
  }
  return ::testing::AssertionSuccess();
}

// The icon's pixels, split into see-through and drawn ones.
struct IconPixels {
  std::vector<Point> clear, drawn;
  std::vector<Color> colours;
};

IconPixels PixelsOf(int iconId) {
  IconPixels result;
  const ImageResource* icon = FindIconResource(iconId, kIconSize, kIconSize);
  EXPECT_NE(icon, nullptr);
  if (icon == nullptr) return result;
  for (int32_t y = 0; y < kIconSize; ++y) {
    for (int32_t x = 0; x < kIconSize; ++x) {
      uint32_t argb = icon->pixels[y * icon->width + x];
      if ((argb >> 24) == 0) {
        result.clear.push_back({x, y});
      } else {
        result.drawn.push_back({x, y});
        result.colours.push_back(argb & 0xFFFFFF);
      }
    }
  }
  return result;
}

using PaintTest = DiagramTest;

TEST_F(PaintTest, EmptyDiagramIsBlackWithRedFrameFiveAboveTheBottom) {
  Paint();
  for (Point p : {Point{0, 0}, {120, 0}, {239, 0}, {239, 100}, {239, 202}, {120, 202}, {0, 202}, {0, 100}})
    EXPECT_EQ(At(p.x, p.y), kRed) << p.x << ", " << p.y;
  for (Point p : {Point{1, 1}, {120, 100}, {238, 201}, {0, 203}, {120, 206}, {239, 206}})
    EXPECT_EQ(At(p.x, p.y), kBlack) << p.x << ", " << p.y;

  // The surface lands on the screen in one copy at the diagram's origin.
  const uint32_t* screen = ComposeScreen();
  EXPECT_EQ(screen[kTopOnScreen * kScreenWidth + 0], kRed);
  EXPECT_EQ(screen[(kTopOnScreen + 202) * kScreenWidth + 239], kRed);
  EXPECT_EQ(screen[(kTopOnScreen + 203) * kScreenWidth + 120], kBlack);
  EXPECT_EQ(screen[(kTopOnScreen + 1) * kScreenWidth + 1], kBlack);
}

TEST_F(PaintTest, WithoutTheSurfaceNothingIsDrawnAndThePaintIsNotAskedAgain) {
  Surface* surface = g_diagramDC;
  g_diagramDC = nullptr;
  int paints = g_paints;
  RepaintMainWindow();
  UpdateWindow(g_mainWindow);
  g_diagramDC = surface;
  EXPECT_EQ(g_paints - paints, 1);
  EXPECT_NE(ComposeScreen()[kTopOnScreen * kScreenWidth], kRed);
}

TEST_F(PaintTest, FreeConnectorsAreOpaqueMarkersBesideTheSquare) {
  Place(IDI_SPEAKER, 1, 0, 220, 180);
  Place(IDI_ADDER, 2, 1, 100, 100);  // square (92, 92)-(108, 108)
  Place(IDI_VOLUME, 1, 1, 30, 2);    // its input marker covers the frame's top row
  Paint();
  EXPECT_TRUE(MarkerAt(92 - 8, 92 + 3));
  EXPECT_TRUE(MarkerAt(92 - 8, 92 + 8));
  EXPECT_TRUE(MarkerAt(108, 100 - 2));
  EXPECT_TRUE(MarkerAt(22 - 8, 0));  // black pixels included: the frame is covered
}

TEST_F(PaintTest, LinkStripRunsFromInputRowToSourceOutputPoint) {
  Place(IDI_SPEAKER, 1, 0, 220, 180);
  int32_t osc = Place(IDI_OSCILLATOR, 0, 1, 40, 150);  // output point (48, 150)
  int32_t adder = Place(IDI_ADDER, 2, 1, 150, 60);     // input 1 at (142, 62)
  Link(osc, adder, 1);
  Paint();
  // Over the Adder's icon frame at its left edge, three rows high.
  for (int32_t y : {61, 62, 63}) EXPECT_EQ(At(142, y), kGreen) << y;
  for (int32_t y : {60, 64}) EXPECT_NE(At(142, y), kGreen) << y;
  for (int32_t y : {149, 150, 151}) EXPECT_EQ(At(48, y), kGreen) << y;
  // The linked output and the linked input have no marker.
  for (int32_t y : {148, 152}) EXPECT_EQ(At(48, y), kBlack) << y;
  EXPECT_EQ(At(134, 60), kBlack);
  EXPECT_TRUE(MarkerAt(134, 55));
}

TEST_F(PaintTest, SelectedSquareShowsRedThroughTheIcon) {
  Place(IDI_ADDER, 2, 1, 60, 60);
  Place(IDI_ADDER, 2, 1, 120, 60);
  g_selected = 0;
  Paint();
  IconPixels icon = PixelsOf(IDI_ADDER);
  ASSERT_FALSE(icon.clear.empty());
  for (Point p : icon.clear) {
    EXPECT_EQ(At(52 + p.x, 52 + p.y), kRed) << p.x << ", " << p.y;
    EXPECT_EQ(At(112 + p.x, 52 + p.y), kBlack) << p.x << ", " << p.y;
  }
  for (size_t i = 0; i < icon.drawn.size(); ++i) {
    Point p = icon.drawn[i];
    EXPECT_EQ(At(52 + p.x, 52 + p.y), icon.colours[i]) << p.x << ", " << p.y;
    EXPECT_EQ(At(112 + p.x, 52 + p.y), icon.colours[i]) << p.x << ", " << p.y;
  }
}

TEST_F(PaintTest, OnlyTheHighlightedLinkIsFilledRed) {
  Place(IDI_SPEAKER, 1, 0, 220, 180);
  int32_t osc1 = Place(IDI_OSCILLATOR, 0, 1, 40, 100);
  int32_t vol1 = Place(IDI_VOLUME, 1, 1, 150, 100);  // strip rows 99-101, x 48-142
  int32_t osc2 = Place(IDI_OSCILLATOR, 0, 1, 40, 150);
  int32_t vol2 = Place(IDI_VOLUME, 1, 1, 150, 150);
  Link(osc1, vol1, 0);
  Link(osc2, vol2, 0);
  Paint();
  EXPECT_EQ(At(95, 100), kGreen);

  g_linkSelected = true;
  g_selLinkModule = vol1;
  g_selLinkInput = 0;
  Paint();
  EXPECT_EQ(At(95, 100), kRed);
  EXPECT_EQ(At(95, 99), kGreen);
  EXPECT_EQ(At(95, 101), kGreen);
  EXPECT_EQ(At(95, 150), kGreen);
}

TEST_F(PaintTest, RubberBandFromOutputEndsInTheMarkerAtThePointer) {
  Place(IDI_SPEAKER, 1, 0, 220, 180);
  g_selected = Place(IDI_OSCILLATOR, 0, 1, 40, 100);
  g_connecting = true;
  g_pointerX = 150;
  g_pointerY = 160;
  Paint();
  EXPECT_TRUE(MarkerAt(150, 160));
  // Four pixels thick at the output, and no marker left beside the module.
  for (int32_t y : {98, 102}) EXPECT_EQ(At(48, y), kGreen) << y;
  EXPECT_EQ(At(50, 100), kGreen);
}

TEST_F(PaintTest, RubberBandFromInputMovesOnlyTheDraggedMarker) {
  Place(IDI_SPEAKER, 1, 0, 220, 180);
  g_selected = Place(IDI_ADDER, 2, 1, 100, 60);  // inputs at rows 57 and 62
  g_connecting = g_dragFromInput = true;
  g_dragSlot = 1;
  g_pointerX = 30;
  g_pointerY = 150;
  Paint();
  EXPECT_TRUE(MarkerAt(30, 150));
  EXPECT_TRUE(MarkerAt(84, 55));
  EXPECT_EQ(At(85, 61), kBlack);
  for (int32_t y : {61, 62, 63}) EXPECT_EQ(At(92, y), kGreen) << y;
}

TEST_F(PaintTest, DropTargetUnderThePointerIsFilledGreen) {
  Place(IDI_SPEAKER, 1, 0, 220, 180);
  g_selected = Place(IDI_OSCILLATOR, 0, 1, 40, 40);
  Place(IDI_OSCILLATOR, 0, 1, 150, 100);  // no input, highlighted all the same
  g_connecting = true;
  IconPixels icon = PixelsOf(IDI_OSCILLATOR);
  auto underMarker = [](Point p) { return p.x >= 1 && p.x < 9 && p.y >= 1 && p.y < 6; };

  g_pointerX = 143;  // inside the target's square; the marker covers (143, 93)-(150, 97)
  g_pointerY = 93;
  Paint();
  for (Point p : icon.clear) {
    if (underMarker(p)) continue;
    EXPECT_EQ(At(142 + p.x, 92 + p.y), kGreen) << p.x << ", " << p.y;
  }

  g_pointerX = 50;  // over the dragged module's own output side: it stays red
  g_pointerY = 33;
  Paint();
  for (Point p : icon.clear) {
    EXPECT_EQ(At(32 + p.x, 32 + p.y), kRed) << p.x << ", " << p.y;
    EXPECT_EQ(At(142 + p.x, 92 + p.y), kBlack) << p.x << ", " << p.y;
  }
}

}  // namespace

// The first paint of a connect drag, at the press, before any move: the band
// starts at the pointer, not at the point where the previous tap ended.
TEST_F(PaintTest, ConnectDragPaintsItsBandAtThePressPoint) {
  Place(IDI_SPEAKER, 1, 0, 220, 180);
  Place(IDI_OSCILLATOR, 0, 1, 40, 100);
  int32_t target = Place(IDI_VOLUME, 1, 1, 150, 60);
  Press(150, 60);  // a tap on the Volume Control ends over its square
  Release(150, 60);
  Press(50, 100);  // beside the Oscillator's free output
  ASSERT_TRUE(g_connecting);
  ASSERT_NE(g_selected, target);
  EXPECT_TRUE(MarkerAt(50, 100));
  for (Point p : PixelsOf(IDI_VOLUME).clear) EXPECT_EQ(At(142 + p.x, 52 + p.y), kBlack) << p.x << ", " << p.y;
}
