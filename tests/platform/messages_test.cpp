// Window life cycle and message order.
#include <chrono>
#include <thread>
#include "tests/platform/core_fixture.h"

using Order = std::vector<std::pair<Window, uint32_t>>;

// Lists the logged messages of the given kinds in the order they were logged; the order of kinds
// has no effect. A kind named twice would be listed twice.
static Order OrderOf(std::initializer_list<uint32_t> kinds) {
  Order out;
  for (const Logged& l : g_log)
    for (uint32_t k : kinds)
      if (l.message == k) out.push_back({l.window, l.message});
  return out;
}

TEST_F(PlatformTest, CreationMessagesRunBeforeCreateReturns) {
  Window child = nullptr;
  CreateInfo seen{};
  g_react = [&](Window w, uint32_t m, WParam, LParam lp, LResult*) {
    // The child's own WM_CREATE passes through this hook as well. The test for a parent stops it
    // from creating a further child without end.
    if (m == WM_CREATE && !GetParent(w)) {
      // The structure is copied while the message is being handled, since the checks run after
      // creation is over.
      seen = *reinterpret_cast<const CreateInfo*>(lp);
      child = Child(w, 10, 20, 30, 40, 7);
    }
    return false;
  };
  Window top = Top(u"Main");
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(IsWindow(child));
  // The parent comes first although its child is created while the parent's WM_CREATE is still
  // being handled.
  EXPECT_EQ(OrderOf({WM_CREATE}), (Order{{top, WM_CREATE}, {child, WM_CREATE}}));
  // Default placement: under the top bar, no border or caption of its own.
  EXPECT_EQ(seen.x, 0);
  EXPECT_EQ(seen.y, 26);
  EXPECT_EQ(seen.cx, 240);
  // The height is what the top bar leaves: 320 - 26 = 294.
  EXPECT_EQ(seen.cy, 294);
  Rect wr = GetWindowRect(top), cr = GetClientRect(top), kr = GetWindowRect(child);
  EXPECT_EQ((std::vector<int>{wr.left, wr.top, wr.right, wr.bottom}), (std::vector<int>{0, 26, 240, 320}));
  EXPECT_EQ((std::vector<int>{cr.right, cr.bottom}), (std::vector<int>{240, 294}));
  // The child's (10, 20) counts from the parent's client origin (0, 26), giving (10, 46); adding
  // 30 x 40 gives the far corner (40, 86).
  EXPECT_EQ((std::vector<int>{kr.left, kr.top, kr.right, kr.bottom}), (std::vector<int>{10, 46, 40, 86}));
  EXPECT_EQ(GetDlgItem(top, 7), child);
  EXPECT_EQ(GetDlgCtrlID(child), 7);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(uintptr_t(top) % 2, 0u);
  EXPECT_EQ(uintptr_t(child) % 2, 0u);
}

TEST_F(PlatformTest, RefusedCreationReturnsNothing) {
  // Returning true makes *r the final answer without the usual handling, and -1 to WM_CREATE
  // refuses the window.
  g_react = [](Window, uint32_t m, WParam, LParam, LResult* r) {
    if (m != WM_CREATE) return false;
    *r = -1;
    return true;
  };
  EXPECT_EQ(Top(), nullptr);
  // One of each: a refused window is still told of its destruction, so it can release what it set
  // up.
  EXPECT_EQ(OrderOf({WM_CREATE, WM_DESTROY}).size(), 2u);
  EXPECT_EQ(FindWindow(kRecClass, nullptr), nullptr);
}

TEST_F(PlatformTest, SendRunsAtOncePostWaitsForTheLoop) {
  Window top = Top();
  g_log.clear();
  PostMessage(top, WM_USER + 1, 0, 0);
  SendMessage(top, WM_USER + 2, 0, 0);
  // The post was made first, yet only the sent message has run; the posted one waits for the pump.
  EXPECT_EQ(OrderOf({WM_USER + 1, WM_USER + 2}), (Order{{top, WM_USER + 2}}));
  PumpPendingMessages();
  EXPECT_EQ(OrderOf({WM_USER + 1, WM_USER + 2}), (Order{{top, WM_USER + 2}, {top, WM_USER + 1}}));
}

TEST_F(PlatformTest, GetMessageSleepsUntilAnotherThreadPosts) {
  Window top = Top();
  // Empties the queue, so that the GetMessage below has nothing to return until the other thread
  // posts.
  PumpPendingMessages();
  std::thread poster([top] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    PostMessage(top, WM_USER + 5, 42, 0);
  });
  Message m{};
  ASSERT_TRUE(GetMessage(&m));
  poster.join();
  EXPECT_EQ(m.window, top);
  EXPECT_EQ(m.message, uint32_t(WM_USER + 5));
  EXPECT_EQ(m.wParam, 42u);
}

TEST_F(PlatformTest, QuitComesAfterPostedMessagesWithItsCode) {
  Window top = Top();
  PumpPendingMessages();
  PostMessage(top, WM_USER, 0, 0);
  // The quit was requested after the post, and GetMessage hands out the waiting WM_USER before it
  // reports the end with false.
  PostQuitMessage(7);
  Message m{};
  ASSERT_TRUE(GetMessage(&m));
  EXPECT_EQ(m.message, uint32_t(WM_USER));
  EXPECT_FALSE(GetMessage(&m));
  EXPECT_EQ(m.wParam, 7u);
}

TEST_F(PlatformTest, DestroyTakesChildrenFirstAndLeavesDeadHandles) {
  Window top = Top();
  Window child = Child(top, 0, 0, 50, 50);
  Window grandchild = Child(child, 0, 0, 10, 10);
  Window sibling = Child(top, 60, 0, 50, 50);
  SetTimer(child, 1, 10);
  g_log.clear();
  SendMessage(top, WM_CLOSE, 0, 0);  // the default handling destroys
  // Each window follows its own descendants, and siblings go in creation order: the grandchild,
  // its parent, the sibling, and the top window last.
  EXPECT_EQ(OrderOf({WM_DESTROY}),
            (Order{{grandchild, WM_DESTROY}, {child, WM_DESTROY}, {sibling, WM_DESTROY}, {top, WM_DESTROY}}));
  for (Window w : {top, child, grandchild, sibling}) EXPECT_FALSE(IsWindow(w));
  // Messages and timers of a dead window go nowhere.
  g_log.clear();
  PostMessage(child, WM_USER, 0, 0);
  // The child's 10 ms timer would be long due at 100 if it had outlived its window.
  AdvanceClockTo(100);
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(SendMessage(top, WM_USER, 0, 0), 0);
}

TEST_F(PlatformTest, TextFindAndForeground) {
  Window a = Top(u"Alpha");
  Window b = Top(u"Beta");
  EXPECT_EQ(GetForegroundWindow(), b);
  EXPECT_EQ(FindWindow(kRecClass, u"Alpha"), a);
  EXPECT_EQ(FindWindow(nullptr, u"Beta"), b);
  EXPECT_EQ(FindWindow(u"NoSuchClass", nullptr), nullptr);
  SetForegroundWindow(a);
  EXPECT_EQ(GetForegroundWindow(), a);
  SetWindowText(a, u"Gamma");
  char16_t buffer[4];
  // A buffer of 4 holds three characters and the terminator, so "Gamma" is cut to "Gam" and the
  // count returned leaves the terminator out.
  EXPECT_EQ(GetWindowText(a, buffer, 4), 3);
  EXPECT_EQ(std::u16string(buffer), u"Gam");
  EXPECT_EQ(FindWindow(kRecClass, u"Gamma"), a);
  // The class is already registered, as Top has made windows of it, so a second registration under
  // the same name fails.
  EXPECT_FALSE(RegisterWindowClass({0, RecordingProc, nullptr, nullptr, kRecClass}));
}

namespace {
// A made-up handle that belongs to no local window. It is only compared and passed on, not used as
// a pointer.
Window g_remoteAnswer = reinterpret_cast<Window>(uintptr_t(1000));
Window g_raised = nullptr;
Window RemoteFind(const char16_t*, const char16_t*) { return g_remoteAnswer; }
bool RemoteRaise(Window w) {
  g_raised = w;
  return true;
}
}  // namespace

TEST_F(PlatformTest, UnknownWindowsAreAskedOfTheRemoteHooks) {
  Window local = Top(u"Local");
  SetRemoteWindowHooks(RemoteFind, RemoteRaise);
  // A local match wins; the remote hook would have answered with g_remoteAnswer.
  EXPECT_EQ(FindWindow(kRecClass, u"Local"), local);
  EXPECT_EQ(FindWindow(kRecClass, u"Elsewhere"), g_remoteAnswer);
  // The handle is unknown here, so the request to raise it goes to RemoteRaise.
  SetForegroundWindow(g_remoteAnswer);
  EXPECT_EQ(g_raised, g_remoteAnswer);
}

TEST_F(PlatformTest, UpdatePaintsBeforeItReturnsAndErasesOnlyWhenAsked) {
  Window top = Top();
  PumpPendingMessages();  // the first paint, with the erase of a new window
  g_log.clear();
  InvalidateRect(top, nullptr, false);
  // UpdateWindow paints inside the call, so no pump is needed before the log is checked.
  UpdateWindow(top);
  EXPECT_EQ(OrderOf({WM_PAINT, WM_ERASEBKGND}), (Order{{top, WM_PAINT}}));
  UpdateWindow(top);  // nothing is invalid any more
  EXPECT_EQ(Got(top, WM_PAINT).size(), 1u);
  g_log.clear();
  Rect part{5, 5, 10, 10};
  InvalidateRect(top, &part, true);
  UpdateWindow(top);
  // The erase is logged after WM_PAINT because it happens while the paint is being handled.
  EXPECT_EQ(OrderOf({WM_PAINT, WM_ERASEBKGND}), (Order{{top, WM_PAINT}, {top, WM_ERASEBKGND}}));
}

TEST_F(PlatformTest, LoopPaintsParentsBeforeChildrenWhenIdle) {
  Window top = Top();
  Window child = Child(top, 0, 0, 20, 20);
  g_log.clear();
  // The child is invalidated first on purpose: the expected order has to come from the window
  // tree, not from the order of these calls. The posted message still comes before both paints.
  InvalidateRect(child, nullptr, false);
  InvalidateRect(top, nullptr, false);
  PostMessage(top, WM_USER, 0, 0);
  PumpPendingMessages();
  EXPECT_EQ(OrderOf({WM_USER, WM_PAINT}), (Order{{top, WM_USER}, {top, WM_PAINT}, {child, WM_PAINT}}));
}

TEST_F(PlatformTest, FocusMovesWithMessages) {
  Window top = Top();
  Window a = Child(top, 0, 0, 10, 10);
  Window b = Child(top, 20, 0, 10, 10);
  EXPECT_EQ(GetFocus(), top);  // a shown top-level window takes the focus
  SetFocus(a);
  g_log.clear();
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(OrderOf({WM_KILLFOCUS, WM_SETFOCUS}), (Order{{a, WM_KILLFOCUS}, {b, WM_SETFOCUS}}));
  // Destroying the window that has the focus hands it to the parent, so keys are not left without
  // a receiver.
  DestroyWindow(b);
  EXPECT_EQ(GetFocus(), top);
}

TEST_F(PlatformTest, APaintMessageLeftUnhandledDoesNotComeBackForEver) {
  // Answering true swallows WM_PAINT with nothing drawn. If the area stayed invalid after that,
  // the pump would find a new paint each time it ran dry and not return.
  g_react = [](Window, uint32_t m, WParam, LParam, LResult*) { return m == WM_PAINT; };
  Window top = Top();
  PumpPendingMessages();
  EXPECT_EQ(Got(top, WM_PAINT).size(), 1u);
  InvalidateRect(top, nullptr, false);
  PumpPendingMessages();
  // A later invalidation must still bring a paint, so the guard against repeats may not silence
  // the window for good.
  EXPECT_EQ(Got(top, WM_PAINT).size(), 2u);
}
