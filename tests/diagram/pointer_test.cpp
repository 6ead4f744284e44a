// The stylus handlers, driven through the main window's pointer messages.
#include "fixture.h"
#include "platform/core/window.h"
#include "resources/ids.h"

namespace {

struct Rect4 {
  int32_t left, top, right, bottom;
};

Rect4 RectOf(int32_t i) {
  const int32_t* r = g_modules[i].rect;
  return {r[kLeft], r[kTop], r[kRight], r[kBottom]};
}

bool operator==(const Rect4& a, const Rect4& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Lets gtest print both rectangles when EXPECT_EQ fails; like operator==, it is found through
// Rect4's own namespace.
std::ostream& operator<<(std::ostream& out, const Rect4& r) {
  return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

using PointerTest = DiagramTest;

// Around the square (92, 92)-(108, 108), x from 92 to 108 arms a move, and the 7 pixels beyond
// each side, 85-91 and 109-115, start a connect drag. Rows 93-107 hit, while 92 and 108 miss.
TEST_F(PointerTest, PressBesideASideStartsAConnectDragAndOnTheEdgeArmsAMove) {
  Place(IDI_SPEAKER, 1, 0, 220, 100);
  int32_t vol = Place(IDI_VOLUME, 1, 1, 100, 100);  // square (92, 92)-(108, 108)
  struct Case {
    int32_t x, y;
    bool hit, connecting, fromInput;
  } cases[] = {
      {109, 100, true, true, false},   {115, 100, true, true, false},  {108, 100, true, false, false},
      {116, 100, false, false, false}, {91, 100, true, true, true},    {85, 100, true, true, true},
      {92, 100, true, false, false},   {84, 100, false, false, false}, {100, 93, true, false, false},
      {100, 92, false, false, false},  {100, 107, true, false, false}, {100, 108, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "press at " << c.x << ", " << c.y);
    // No Release comes between the cases, so what the previous press left is cleared by hand;
    // module 0 is selected so that a miss shows as an unchanged 0.
    g_selected = 0;
    g_moveDrag = g_connecting = g_dragFromInput = false;
    g_dragSlot = -1;
    int evaluations = g_evaluations, panels = g_panelsCreated;
    Press(c.x, c.y);
    EXPECT_EQ(g_selected, c.hit ? vol : 0);
    EXPECT_EQ(g_connecting, c.connecting);
    EXPECT_EQ(g_dragFromInput, c.fromInput);
    EXPECT_EQ(g_moveDrag, c.hit && !c.connecting);
    EXPECT_EQ(g_dragSlot, c.connecting ? 0 : -1);
    EXPECT_EQ(g_evaluations - evaluations, c.hit ? 1 : 0);
    EXPECT_EQ(g_panelsCreated - panels, c.hit ? 1 : 0);
  }
}

TEST_F(PointerTest, PressBesideAnOutputThatHoldsALinkArmsAMove) {
  int32_t speaker = Place(IDI_SPEAKER, 1, 0, 220, 100);
  int32_t vol = Place(IDI_VOLUME, 1, 1, 100, 100);
  Link(vol, speaker, 0);
  // x 112 lies in the band 109-115 that would start a connect drag if the output were free.
  Press(112, 100);
  EXPECT_EQ(g_selected, vol);
  EXPECT_TRUE(g_moveDrag);
  EXPECT_FALSE(g_connecting);
}

TEST_F(PointerTest, InputDragStartsAtTheLastFreeInput) {
  Place(IDI_SPEAKER, 1, 0, 220, 100);
  int32_t adder = Place(IDI_ADDER, 2, 1, 100, 100);  // inputs at rows 97 and 102
  int32_t osc = Place(IDI_OSCILLATOR, 0, 1, 40, 40);
  // Row 97 is input 0's own row, yet slot 1 is taken: the row of the press does not choose the
  // slot.
  Press(88, 97);
  EXPECT_TRUE(g_connecting && g_dragFromInput);
  EXPECT_EQ(g_dragSlot, 1);
  Release(200, 20);

  Link(osc, adder, 1);
  Press(88, 102);
  EXPECT_TRUE(g_connecting && g_dragFromInput);
  EXPECT_EQ(g_dragSlot, 0);
}

// SetUp already leaves module 0 selected, so even the first press lands on the selected module;
// each press makes one panel and one evaluation.
TEST_F(PointerTest, PressingTheSelectedModuleAgainRecreatesItsPanelAndEvaluates) {
  Place(IDI_SPEAKER, 1, 0, 100, 100);
  Press(100, 100);
  Release(100, 100);
  Press(100, 100);
  EXPECT_EQ(g_selected, 0);
  EXPECT_EQ(g_panelsCreated, 2);
  EXPECT_EQ(g_evaluations, 2);
  EXPECT_TRUE(IsWindow(g_panel));
}

// The threshold is measured from the press point (100, 100), not from the module. After the move
// to x 105, a pointer at (100, 104) is 5 from the module's centre in x but at most 4 from the
// press in either axis, so the module stays.
TEST_F(PointerTest, ModuleFollowsThePointerOnlyBeyondTheMoveThreshold) {
  Place(IDI_SPEAKER, 1, 0, 220, 100);
  int32_t vol = Place(IDI_VOLUME, 1, 1, 100, 100);
  Press(100, 100);
  struct Step {
    int32_t x, y;
    Rect4 rect;
  } steps[] = {
      {104, 104, {92, 92, 108, 108}},                                  // 4 in both axes: stays
      {96, 96, {92, 92, 108, 108}},   {105, 100, {97, 92, 113, 108}},  // 5 in x: centred on the pointer
      {100, 104, {97, 92, 113, 108}},  // back within 4: stays where it was put
      {100, 95, {92, 87, 108, 103}},   // 5 in y
  };
  for (const Step& s : steps) {
    MoveTo(s.x, s.y);
    EXPECT_EQ(RectOf(vol), s.rect) << "move to " << s.x << ", " << s.y;
  }
  EXPECT_EQ(g_evaluations, 1);  // from the press only
}

TEST_F(PointerTest, MovedModuleStaysInsideTheFrame) {
  Place(IDI_SPEAKER, 1, 0, 220, 100);
  int32_t vol = Place(IDI_VOLUME, 1, 1, 100, 100);
  Press(100, 100);
  // Each axis is held on its own: the left edge stops at 0 and the bottom at 207 - 5 = 202, which
  // puts the top at 186.
  MoveTo(-50, 500);
  EXPECT_EQ(RectOf(vol), (Rect4{0, kHeight - 5 - 16, 16, kHeight - 5}));
  MoveTo(1000, -100);
  EXPECT_EQ(RectOf(vol), (Rect4{kWidth - 16, 0, kWidth, 16}));
  MoveTo(30, 40);
  EXPECT_EQ(RectOf(vol), (Rect4{22, 32, 38, 48}));
}

TEST_F(PointerTest, DropWritesTheLinkOnBothSidesWithoutEvaluating) {
  Place(IDI_SPEAKER, 1, 0, 220, 100);
  int32_t osc = Place(IDI_OSCILLATOR, 0, 1, 40, 40);
  int32_t vol = Place(IDI_VOLUME, 1, 1, 100, 100);

  // Capture is set here so that a null GetCapture after the drop proves the release gave it up.
  SetCapture(g_mainWindow);
  Press(52, 40);  // beside the Oscillator's output
  MoveTo(70, 70);
  Release(100, 100);
  EXPECT_EQ(g_modules[osc].outputs[0], vol);
  EXPECT_EQ(g_modules[vol].inputs[0], osc);
  EXPECT_EQ(g_evaluations, 1);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(g_connecting || g_moveDrag);

  g_modules[osc].outputs[0] = g_modules[vol].inputs[0] = -1;
  SetCapture(g_mainWindow);
  Press(88, 100);  // beside the Volume Control's input
  Release(40, 40);
  EXPECT_EQ(g_modules[osc].outputs[0], vol);
  EXPECT_EQ(g_modules[vol].inputs[0], osc);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(PointerTest, DropsWithoutAFittingSlotWriteNothing) {
  Place(IDI_SPEAKER, 1, 0, 220, 100);
  Place(IDI_OSCILLATOR, 0, 1, 40, 40);
  Place(IDI_VOLUME, 1, 1, 100, 100);
  Place(IDI_OSCILLATOR, 0, 1, 40, 160);
  struct Case {
    const char* what;
    int32_t pressX, pressY, releaseX, releaseY;
  } cases[] = {
      {"output dragged to empty space", 52, 40, 150, 30},
      {"output dragged back onto itself", 52, 40, 40, 40},
      {"output dropped on another Oscillator", 52, 40, 40, 160},
      {"input dropped on the Speaker", 88, 100, 220, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetCapture(g_mainWindow);
    Press(c.pressX, c.pressY);
    // Without a running drag the checks below would pass for the wrong reason.
    ASSERT_TRUE(g_connecting);
    Release(c.releaseX, c.releaseY);
    EXPECT_FALSE(g_connecting);
    // Unlike a drop that links, a failed drop leaves the capture in place.
    EXPECT_EQ(GetCapture(), g_mainWindow);
    // Slot 0 is enough, as no module here has more than one input or output.
    for (int32_t i = 0; i < g_moduleCount; ++i) {
      EXPECT_EQ(g_modules[i].inputs[0], -1) << i;
      EXPECT_EQ(g_modules[i].outputs[0], -1) << i;
    }
  }
}

TEST_F(PointerTest, StackedModulesTakeTheLinkInTableOrder) {
  Place(IDI_SPEAKER, 1, 0, 220, 100);
  int32_t osc1 = Place(IDI_OSCILLATOR, 0, 1, 40, 40);
  int32_t osc2 = Place(IDI_OSCILLATOR, 0, 1, 40, 160);
  // Both squares coincide, so only the table index, lower before upper, can decide.
  int32_t lower = Place(IDI_VOLUME, 1, 1, 120, 100);
  int32_t upper = Place(IDI_VOLUME, 1, 1, 120, 100);

  Press(52, 40);
  Release(120, 100);
  EXPECT_EQ(g_modules[lower].inputs[0], osc1);
  EXPECT_EQ(g_modules[upper].inputs[0], -1);

  Press(52, 160);  // the earlier one is taken now: the next one under the pointer
  Release(120, 100);
  EXPECT_EQ(g_modules[upper].inputs[0], osc2);
  EXPECT_EQ(g_modules[osc2].outputs[0], upper);
  EXPECT_EQ(g_modules[lower].inputs[0], osc1);
}

// Source output point (48, 100), destination Adder's left edge middle (142, 100);
// its drawn strip enters input 0 at row 97, but picking uses the middle row.
TEST_F(PointerTest, LinkIsPickedWithinNinePixelsBetweenItsEnds) {
  // Row 109 is 9 pixels from the line and below the modules' hit rows 93-107, so even beside an
  // end the press tests the link alone. The ends themselves, x 48 and 142, are out.
  Place(IDI_SPEAKER, 1, 0, 220, 180);
  int32_t osc = Place(IDI_OSCILLATOR, 0, 1, 40, 100);
  int32_t adder = Place(IDI_ADDER, 2, 1, 150, 100);
  Link(osc, adder, 0);
  struct Case {
    int32_t x, y;
    bool picked;
  } cases[] = {
      {100, 109, true}, {100, 110, false}, {100, 91, true}, {100, 90, false},
      {141, 109, true}, {142, 109, false}, {49, 109, true}, {48, 109, false},
  };
  for (const Case& c : cases) {
    // A miss that follows a pick must read false, so each press also has to drop the old
    // highlight.
    Press(c.x, c.y);
    EXPECT_EQ(g_linkSelected, c.picked) << c.x << ", " << c.y;
    if (c.picked) {
      EXPECT_EQ(g_selLinkModule, adder);
      EXPECT_EQ(g_selLinkInput, 0);
    }
    Release(c.x, c.y);
  }
  EXPECT_EQ(g_evaluations, 0);
  EXPECT_EQ(g_selected, 0);
}

// A 60 by 80 line (length 100): distances of 9.8 and exactly 10 in single
// precision; the second would come out just under 10 in double precision.
TEST_F(PointerTest, PickDistanceIsTruncatedInSinglePrecision) {
  Place(IDI_SPEAKER, 1, 0, 220, 180);
  int32_t vol = Place(IDI_VOLUME, 1, 1, 28, 30);       // A = (20, 30)
  int32_t osc = Place(IDI_OSCILLATOR, 0, 1, 72, 110);  // B = (80, 110)
  Link(osc, vol, 0);
  // From A, offset (2, 19) against the direction (0.6, 0.8) gives |2 x 0.8 - 19 x 0.6| = 9.8, cut
  // to 9 and picked; (1, 18) gives |0.8 - 10.8| = 10, one too many.
  Press(20 + 2, 30 + 19);
  EXPECT_TRUE(g_linkSelected);
  Press(20 + 1, 30 + 18);
  EXPECT_FALSE(g_linkSelected);
}

TEST_F(PointerTest, LastMatchingLinkIsHighlightedAndAModulePressClearsIt) {
  Place(IDI_SPEAKER, 1, 0, 220, 180);
  int32_t osc1 = Place(IDI_OSCILLATOR, 0, 1, 40, 100);
  int32_t osc2 = Place(IDI_OSCILLATOR, 0, 1, 40, 104);
  int32_t vol1 = Place(IDI_VOLUME, 1, 1, 150, 104);
  int32_t vol2 = Place(IDI_VOLUME, 1, 1, 150, 100);
  Link(osc1, vol2, 0);
  Link(osc2, vol1, 0);
  // Row 102 is 2 pixels from both links, at rows 100 and 104. The winner is the link whose
  // destination comes later in the table, vol2, although its source comes first and it was written
  // first.
  Press(100, 102);
  EXPECT_TRUE(g_linkSelected);
  EXPECT_EQ(g_selLinkModule, vol2);
  Release(100, 102);

  Press(150, 100);
  EXPECT_FALSE(g_linkSelected);
}

}  // namespace
