// The standard controls: notifications, radio groups, edit boxes, trackbars
// and the colour messages, driven by injected input.
#include "platform/core/automation.h"
#include "platform/core/paint.h"
#include "tests/platform/controls_fixture.h"

namespace {

using CommandList = std::vector<std::pair<int, int>>;
constexpr uint32_t kRadio = BS_AUTORADIOBUTTON;
constexpr uint32_t kInk = 0x000000, kFace = 0xFFFFFF;  // controls' colours unless the parent answers

TEST_F(ControlsTest, PushButtonCommandsOnlyOnReleaseOverItAndLooksPressedMeanwhile) {
  Make(kButtonClass, u"Play", BS_PUSHBUTTON, {10, 10, 50, 27}, 1004);
  uint32_t face = Pixel(30, 12);
  Press(30, 18);
  EXPECT_TRUE(Commands().empty());
  EXPECT_NE(Pixel(30, 12), face) << "no pressed look";
  Move(100, 100);
  EXPECT_EQ(Pixel(30, 12), face) << "pressed look with the pointer off it";
  Release(100, 100);
  EXPECT_TRUE(Commands().empty()) << "released outside";
  Tap(12, 12);
  EXPECT_EQ(Commands(), (CommandList{{1004, BN_CLICKED}}));
  EXPECT_EQ(WindowFromParam(Got(parent_, WM_COMMAND).back().lParam), GetDlgItem(parent_, 1004));
}

// Overlapping siblings: a push button lies above the controls beside it,
// whichever came first, for painting and for taps; other siblings are
// stacked by creation, the later one above. What a hidden sibling covered
// is painted again by the one below it.
TEST_F(ControlsTest, OverlappingSiblingsPaintAndTakeTapsByTheirStacking) {
  Make(kButtonClass, u"Play", BS_PUSHBUTTON, {100, 10, 140, 27}, 1);
  Window radio = Make(kButtonClass, u"S", kRadio, {60, 10, 110, 27}, 2);
  Make(kButtonClass, u"T", kRadio, {60, 40, 110, 57}, 3);
  Make(kButtonClass, u"U", kRadio, {100, 40, 150, 57}, 4);
  for (int y : {10, 18, 26}) EXPECT_EQ(Pixel(100, y), kInk) << "Play's left edge at " << y;
  InvalidateRect(radio, nullptr, true);
  EXPECT_EQ(Pixel(100, 18), kInk) << "the radio's repaint reached the button";
  Tap(105, 18);
  Tap(105, 48);
  EXPECT_EQ(Commands(), (CommandList{{1, BN_CLICKED}, {4, BN_CLICKED}}));
  ShowWindow(GetDlgItem(parent_, 1), false);
  EXPECT_EQ(Pixel(100, 18), kFace) << "the radio did not repaint what the button covered";
  Tap(105, 18);
  EXPECT_EQ(Commands().back(), std::make_pair(2, int(BN_CLICKED)));
}

// Three groups as a panel lays them out: the range radios start a group,
// an edit box sits inside it, the waveform radios start the next one.
TEST_F(ControlsTest, RadioGroupsRunFromOneGroupStyleToTheNext) {
  Make(kButtonClass, u"Play", BS_PUSHBUTTON, {200, 0, 240, 17}, 1);
  Window x1 = Make(kButtonClass, u"X1", kRadio | WS_GROUP, {0, 0, 50, 17}, 11);
  Window x10 = Make(kButtonClass, u"x 10", BS_AUTORADIOBUTTON, {0, 20, 50, 37}, 12);
  Window x100 = Make(kButtonClass, u"x 100", BS_AUTORADIOBUTTON, {0, 40, 50, 57}, 13);
  Make(kEditClass, u"5", WS_BORDER, {60, 40, 100, 57}, 14);
  Window sine = Make(kButtonClass, u"Sine", kRadio | WS_GROUP, {110, 0, 160, 17}, 21);
  Window square = Make(kButtonClass, u"Square", BS_AUTORADIOBUTTON, {110, 20, 160, 37}, 22);
  SendMessage(x1, BM_SETCHECK, BST_CHECKED, 0);
  SendMessage(x10, BM_SETCHECK, BST_CHECKED, 0);  // setting by message leaves the others
  SendMessage(sine, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_TRUE(Commands().empty()) << "BM_SETCHECK notified";
  EXPECT_EQ(SendMessage(x1, BM_GETCHECK, 0, 0), BST_CHECKED);

  Tap(20, 48);
  auto checked = [](Window w) { return SendMessage(w, BM_GETCHECK, 0, 0) == BST_CHECKED; };
  EXPECT_EQ((std::vector<bool>{checked(x1), checked(x10), checked(x100), checked(sine), checked(square)}),
            (std::vector<bool>{false, false, true, true, false}));
  Tap(120, 28);
  EXPECT_EQ((std::vector<bool>{checked(x100), checked(sine), checked(square)}),
            (std::vector<bool>{true, false, true}));
  EXPECT_EQ(Commands(), (CommandList{{13, BN_CLICKED}, {22, BN_CLICKED}}));
  nlohmann::json state = CollectState();
  int reported = 0;
  for (const auto& w : state["windows"])
    if (w.contains("checked")) reported += w["checked"].get<bool>();
  EXPECT_EQ(reported, 2);
}

TEST_F(ControlsTest, RadiosWithoutAnyGroupStyleFormOneGroup) {
  Window a = Make(kButtonClass, u"x 1", BS_AUTORADIOBUTTON, {0, 0, 50, 17}, 1);
  Window b = Make(kButtonClass, u"x 8", BS_AUTORADIOBUTTON, {50, 0, 100, 17}, 2);
  SendMessage(a, BM_SETCHECK, BST_CHECKED, 0);
  Tap(60, 8);
  EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(ControlsTest, DigitsOnlyBoxRefusesOtherCharactersAndNotifiesEachChange) {
  Window box = Make(kEditClass, u"", uint32_t(WS_BORDER) | ES_NUMBER, {10, 10, 90, 27}, 1003);
  Tap(50, 18);
  EXPECT_EQ(GetFocus(), box);
  Type(u"4a4-0");
  EXPECT_EQ(Text(box), u"440");
  InjectKey(VK_BACK, 0, 8);
  PumpPendingMessages();
  EXPECT_EQ(Text(box), u"44");
  // EN_SETFOCUS from the tap, one EN_CHANGE per accepted character and the deletion.
  EXPECT_EQ(
      Commands(),
      (CommandList{
          {1003, EN_SETFOCUS}, {1003, EN_CHANGE}, {1003, EN_CHANGE}, {1003, EN_CHANGE}, {1003, EN_CHANGE}}));
  SetWindowText(box, u"Frequency");  // the program may set any text
  EXPECT_EQ(Text(box), u"Frequency");
  EXPECT_EQ(Commands().back(), std::make_pair(1003, int(EN_CHANGE)));
}

TEST_F(ControlsTest, ReadOnlyBoxTakesNoTyping) {
  Window label =
      Make(kEditClass, u"Hz", uint32_t(ES_READONLY) | ES_MULTILINE | ES_CENTER, {10, 10, 54, 27}, 0);
  Tap(30, 18);
  Type(u"12");
  InjectKey(VK_DELETE, 0, 0);
  PumpPendingMessages();
  EXPECT_EQ(Text(label), u"Hz");
}

// The caret goes to the character boundary nearest the tap; typing goes there.
TEST_F(ControlsTest, TapPlacesTheCaretAtTheNearestBoundary) {
  struct Case {
    uint32_t style;
    int x;  // client x of the tap in the box at 10..110
    const char16_t* after;
  };
  int cell = MeasureText(nullptr, u"0", 1).cx;
  int centredLeft = 10 + (100 - 4 * cell) / 2;
  const Case cases[] = {
      {ES_LEFT, 105, u"12349"},                    // right of the text: after the last one
      {ES_LEFT, 11, u"91234"},                     // at the left edge
      {ES_LEFT, 10 + 3 + 2 * cell + 1, u"12934"},  // just past the second character
      {ES_CENTER, centredLeft + 2 * cell - 1, u"12934"},
      {ES_CENTER, 12, u"91234"},
  };
  for (const Case& c : cases) {
    Window box = Make(kEditClass, u"1234", WS_BORDER | c.style, {10, 10, 110, 27}, 7);
    Tap(c.x, 18);
    Type(u"9");
    EXPECT_EQ(Text(box), c.after) << "style " << c.style << " x " << c.x;
    DestroyWindow(box);
  }
}

// A multi-line box wraps at spaces: a tap on the second row lands in the
// second word, and Return makes a line break there (a single-line box takes none).
TEST_F(ControlsTest, MultiLineBoxWrapsAndTakesReturn) {
  Size cell = MeasureText(nullptr, u"0", 1);
  int width = 6 + 6 * cell.cx;  // room for "aaaa " but not "aaaa bbbb"
  Window box = Make(kEditClass, u"aaaa bbbb cccc", ES_MULTILINE, {0, 0, width, 3 * cell.cy + 4}, 3);
  Tap(3, 2 + cell.cy + cell.cy / 2);  // second row, left end
  Type(u"X");
  InjectKey(VK_RETURN, 0, u'\r');
  PumpPendingMessages();
  EXPECT_EQ(Text(box), u"aaaa X\nbbbb cccc");
  Window line = Make(kEditClass, u"ab", 0, {0, 60, 100, 77}, 4);
  Tap(99, 68);
  InjectKey(VK_RETURN, 0, u'\r');
  PumpPendingMessages();
  EXPECT_EQ(Text(line), u"ab");
}

TEST_F(ControlsTest, TrackbarRangeTicksAndPositionLimits) {
  Window bar = Make(kTrackbarClass, nullptr, uint32_t(TBS_HORZ) | TBS_AUTOTICKS, {0, 0, 100, 30}, 112);
  EXPECT_EQ(SendMessage(bar, TBM_GETRANGEMIN, 0, 0), 0);
  EXPECT_EQ(SendMessage(bar, TBM_GETRANGEMAX, 0, 0), 100);
  SendMessage(bar, TBM_SETTICFREQ, 60, 0);
  SendMessage(bar, TBM_SETRANGE, 1, MakeLParam(0, 360));
  struct Case {
    LParam set;
    LResult got;
  };
  for (Case c : {Case{45, 45}, Case{400, 360}, Case{-3, 0}, Case{360, 360}}) {
    SendMessage(bar, TBM_SETPOS, 1, c.set);
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), c.got) << c.set;
  }
  SendMessage(bar, TBM_SETRANGE, 1, MakeLParam(1, 100));  // the position follows the range
  EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 100);
  SendMessage(bar, TBM_SETRANGE, 1, MakeLParam(10, 5));  // upside down: one position
  EXPECT_EQ(SendMessage(bar, TBM_GETRANGEMAX, 0, 0), 10);
  EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 10);
  EXPECT_TRUE(Got(parent_, WM_HSCROLL).empty()) << "setting by message scrolled";
}

TEST_F(ControlsTest, TrackbarTapJumpsAndDragFollowsWithScrollMessages) {
  Window bar = Make(kTrackbarClass, nullptr, uint32_t(TBS_HORZ) | TBS_AUTOTICKS, {0, 0, 198, 43}, 112);
  SendMessage(bar, TBM_SETRANGE, 1, MakeLParam(0, 100));
  SendMessage(bar, TBM_SETPOS, 1, 50);
  auto scrolls = [&] {
    std::vector<std::pair<int, int>> out;  // (code, position)
    for (const Logged& l : Got(parent_, WM_HSCROLL)) {
      EXPECT_EQ(WindowFromParam(l.lParam), bar);
      out.push_back({LowWord(l.wParam), LowWord(l.wParam) == TB_THUMBTRACK ? HighWord(l.wParam) : -1});
    }
    g_log.clear();
    return out;
  };
  Tap(0, 20);  // left of the channel: the minimum
  EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 0);
  EXPECT_EQ(scrolls(), (std::vector<std::pair<int, int>>{{TB_THUMBTRACK, 0}, {TB_ENDTRACK, -1}}));
  Tap(197, 20);
  EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 100);
  Tap(197, 20);  // already there: nothing moves, the release still ends the track
  EXPECT_EQ(scrolls(),
            (std::vector<std::pair<int, int>>{{TB_THUMBTRACK, 100}, {TB_ENDTRACK, -1}, {TB_ENDTRACK, -1}}));
  Press(98, 20);
  int middle = int(SendMessage(bar, TBM_GETPOS, 0, 0));
  EXPECT_NEAR(middle, 50, 1);
  Move(120, 20);
  Move(120, 20);
  Move(400, 90);  // the drag goes on outside the control, up to the end
  Release(400, 90);
  std::vector<std::pair<int, int>> drag = scrolls();
  ASSERT_EQ(drag.size(), 4u);
  EXPECT_EQ(drag[0].second, middle);
  EXPECT_GT(drag[1].second, middle);
  EXPECT_EQ(drag[2], std::make_pair(int(TB_THUMBTRACK), 100));
  EXPECT_EQ(drag[3].first, TB_ENDTRACK);
}

// Each control asks its parent with its own colour message, naming itself,
// and paints with the answer: here yellow text on a black brush.
TEST_F(ControlsTest, ColourMessagesReachTheParentAndTheirAnswerIsUsed) {
  Brush* black = GetStockBrush(StockBrush::Black);
  constexpr Color kYellow = Rgb(255, 255, 0);
  g_react = [&](Window w, uint32_t m, WParam wp, LParam, LResult* result) {
    if (w != parent_ || m < WM_CTLCOLOREDIT || m > WM_CTLCOLORSTATIC) return false;
    SetTextColor(reinterpret_cast<Surface*>(wp), kYellow);
    *result = reinterpret_cast<LResult>(black);
    return true;
  };
  struct Case {
    const char16_t* cls;
    uint32_t style;
    uint32_t message;
  };
  const Case cases[] = {
      {kButtonClass, BS_PUSHBUTTON, WM_CTLCOLORBTN},
      {kButtonClass, BS_AUTORADIOBUTTON, WM_CTLCOLORBTN},
      {kEditClass, WS_BORDER, WM_CTLCOLOREDIT},
      {kTrackbarClass, TBS_AUTOTICKS, WM_CTLCOLORSTATIC},
      {kStaticClass, uint32_t(SS_LEFT) | WS_BORDER, WM_CTLCOLORSTATIC},
  };
  for (const Case& c : cases) {
    Window control = Make(c.cls, u"MMMM", c.style, {20, 20, 120, 50}, 5);
    g_log.clear();
    uint32_t inside = Pixel(118, 48);
    auto asked = Got(parent_, c.message);
    ASSERT_FALSE(asked.empty()) << "message " << c.message;
    EXPECT_EQ(WindowFromParam(asked[0].lParam), control);
    EXPECT_EQ(inside, 0u) << "message " << c.message;  // the answered brush
    int yellow = 0;
    for (int y = 20; y < 50; ++y)
      for (int x = 20; x < 120; ++x) yellow += Pixel(x, y) == kYellow;
    EXPECT_GT(yellow, 10) << "message " << c.message;
    DestroyWindow(control);
  }
}

}  // namespace
