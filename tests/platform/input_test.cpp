// Pointer and keyboard delivery.
#include "tests/platform/core_fixture.h"

namespace {

// One pointer message in the client coordinates of the window that got it. The defaulted
// comparison lets whole logs be checked against a list.
struct PointerEvent {
  Window window;
  uint32_t message;
  int x, y;
  bool operator==(const PointerEvent&) const = default;
};

// Keeps the log's order and drops everything but the three pointer messages. The coordinates are
// signed, since a drag can go left of or above its window.
std::vector<PointerEvent> PointerLog() {
  std::vector<PointerEvent> out;
  for (const Logged& l : g_log)
    if (l.message == WM_LBUTTONDOWN || l.message == WM_MOUSEMOVE || l.message == WM_LBUTTONUP)
      out.push_back({l.window, l.message, PointX(l.lParam), PointY(l.lParam)});
  return out;
}

}  // namespace

TEST_F(PlatformTest, TheDragFollowsThePressedWindowAlsoOutsideIt) {
  Window top = Top();                           // screen (0, 26)-(240, 320)
  Window child = Child(top, 100, 100, 20, 20);  // screen (100, 126)-(120, 146)
  PumpPendingMessages();
  g_log.clear();
  InjectPointer(WM_LBUTTONDOWN, 105, 130);
  InjectPointer(WM_MOUSEMOVE, 90, 120);  // left of and above the child
  InjectPointer(WM_LBUTTONUP, 10, 300);
  InjectPointer(WM_MOUSEMOVE, 10, 300);  // after the release: the window under it
  PumpPendingMessages();
  // Each point is the screen position less the window's origin. For the child at (100, 126), (105,
  // 130) gives (5, 4) and (90, 120) gives (-10, -6). The last move goes to the top window at (0,
  // 26), so y = 300 gives 274.
  EXPECT_EQ(PointerLog(), (std::vector<PointerEvent>{{child, WM_LBUTTONDOWN, 5, 4},
                                                     {child, WM_MOUSEMOVE, -10, -6},
                                                     {child, WM_LBUTTONUP, -90, 174},
                                                     {top, WM_MOUSEMOVE, 10, 274}}));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(PlatformTest, ReleaseCaptureEndsTheDragsDelivery) {
  Window top = Top();
  Window child = Child(top, 0, 0, 20, 20);
  g_react = [&](Window w, uint32_t m, WParam, LParam, LResult*) {
    if (w == child && m == WM_MOUSEMOVE) ReleaseCapture();
    return false;
  };
  InjectPointer(WM_LBUTTONDOWN, 5, 30);
  InjectPointer(WM_MOUSEMOVE, 50, 60);
  // The move has to be handled before the release is injected, because the capture is given up
  // only when the child's WM_MOUSEMOVE runs.
  PumpPendingMessages();
  InjectPointer(WM_LBUTTONUP, 50, 60);
  PumpPendingMessages();
  auto log = PointerLog();
  ASSERT_EQ(log.size(), 3u);
  // Without the capture the release goes to the window under the pointer: 60 - 26 = 34 in the top
  // window.
  EXPECT_EQ(log[2], (PointerEvent{top, WM_LBUTTONUP, 50, 34}));
  EXPECT_EQ(Got(child, WM_CAPTURECHANGED).size(), 1u);
}

TEST_F(PlatformTest, DisabledWindowsTakeNoPointerInput) {
  Window top = Top();
  Window child = Child(top, 0, 0, 20, 20);
  EnableWindow(top, false);
  g_log.clear();
  // The point is over the child, which is itself enabled. Its disabled parent alone must be enough
  // to block the tap.
  InjectPointer(WM_LBUTTONDOWN, 5, 30);
  InjectPointer(WM_LBUTTONUP, 5, 30);
  PumpPendingMessages();
  EXPECT_TRUE(PointerLog().empty());
  EXPECT_FALSE(IsWindowEnabled(top));
  EXPECT_TRUE(IsWindowEnabled(child));
}

namespace {
std::vector<std::pair<uint32_t, int>> g_barEvents;
// Stands in for the top bar and records the message with its x; y is left out of the comparison.
void BarPointer(uint32_t message, int x, int) { g_barEvents.push_back({message, x}); }
}  // namespace

TEST_F(PlatformTest, ADragThatBeginsInTheTopBarBelongsToIt) {
  Top();
  g_barEvents.clear();
  SetTopBarHooks(nullptr, BarPointer);
  g_log.clear();
  // y = 10 is inside the 26-pixel bar. The move and the release at y = 100 are over the window but
  // still belong to the bar, because the press began there.
  InjectPointer(WM_LBUTTONDOWN, 200, 10);
  InjectPointer(WM_MOUSEMOVE, 200, 100);
  InjectPointer(WM_LBUTTONUP, 201, 100);
  PumpPendingMessages();
  EXPECT_TRUE(PointerLog().empty());
  EXPECT_EQ(g_barEvents, (std::vector<std::pair<uint32_t, int>>{
                             {WM_LBUTTONDOWN, 200}, {WM_MOUSEMOVE, 200}, {WM_LBUTTONUP, 201}}));
}

TEST_F(PlatformTest, KeysGoToTheFocusOrElseTheForegroundWindow) {
  Window top = Top();
  Window edit = Child(top, 0, 0, 50, 20);
  // With no focus window, keys have to fall back to the foreground window, which is top.
  SetFocus(nullptr);
  g_log.clear();
  InjectKey('Q', kModCtrl, 0);  // a command key makes no character
  PumpPendingMessages();
  // WM_KEYDOWN, WM_KEYUP and WM_CHAR are consecutive numbers, so the range test below picks out
  // these three.
  std::vector<Logged> keys;
  for (const Logged& l : Got(top))
    if (l.message >= WM_KEYDOWN && l.message <= WM_CHAR) keys.push_back(l);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].message, uint32_t(WM_KEYDOWN));
  EXPECT_EQ(keys[0].wParam, WParam('Q'));
  // The modifier keys travel in lParam.
  EXPECT_EQ(keys[0].lParam, kModCtrl);
  EXPECT_EQ(keys[1].message, uint32_t(WM_KEYUP));
  SetFocus(edit);
  g_log.clear();
  InjectKey(VK_RETURN, 0, u'\r');
  InjectText(u"7é");
  PumpPendingMessages();
  std::vector<std::pair<uint32_t, WParam>> got;
  for (const Logged& l : Got(edit))
    if (l.message >= WM_KEYDOWN && l.message <= WM_CHAR) got.push_back({l.message, l.wParam});
  // A key with a character puts WM_CHAR between its down and its up. Injected text makes WM_CHAR
  // alone, one for each character.
  EXPECT_EQ(got, (std::vector<std::pair<uint32_t, WParam>>{{WM_KEYDOWN, VK_RETURN},
                                                           {WM_CHAR, u'\r'},
                                                           {WM_KEYUP, VK_RETURN},
                                                           {WM_CHAR, u'7'},
                                                           {WM_CHAR, u'é'}}));
}
