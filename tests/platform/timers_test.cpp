// Timers and clock clients on the virtual clock.
#include "platform/core/clock.h"
#include "tests/platform/core_fixture.h"

namespace {

// The timer tests arm timers on windows, move the virtual clock with AdvanceClockTo or StepClock,
// and then read which WM_TIMER messages arrived, through Got or the filtered g_log. Where the
// moment matters, a g_react handler reads GetTickCount while the message is being handled.
// FakeDevice joins the same clock as a client, so its events can be interleaved with timers.
struct Tick {
  Window window;
  WParam id;
  uint64_t at;
};

// Keeps the order of g_log, so firing order can be compared across windows.
std::vector<Tick> Ticks() {
  std::vector<Tick> out;
  for (const Logged& l : g_log)
    if (l.message == WM_TIMER) out.push_back({l.window, l.wParam, 0});
  return out;
}

}  // namespace

TEST_F(PlatformTest, TimerFiresOncePerArmingAtItsTime) {
  Window top = Top();
  PumpPendingMessages();
  SetTimer(top, 101, 250);
  AdvanceClockTo(249);
  EXPECT_TRUE(Got(top, WM_TIMER).empty());
  AdvanceClockTo(250);
  ASSERT_EQ(Got(top, WM_TIMER).size(), 1u);
  EXPECT_EQ(Got(top, WM_TIMER)[0].wParam, 101u);
  // Far past 500 and 750, where a repeating timer would have fired again.
  AdvanceClockTo(2000);
  EXPECT_EQ(Got(top, WM_TIMER).size(), 1u);
  EXPECT_EQ(GetTickCount(), 2000u);
}

TEST_F(PlatformTest, ReArmingInTheHandlerTicksAtEachPeriod) {
  std::vector<uint32_t> at;
  g_react = [&](Window w, uint32_t m, WParam id, LParam, LResult*) {
    if (m != WM_TIMER) return false;
    at.push_back(GetTickCount());
    // Armed while the clock stands at the due time, so 250 leads to 500 and then 750 without
    // drift.
    SetTimer(w, uint32_t(id), 250);
    return true;
  };
  Window top = Top();
  SetTimer(top, 101, 250);
  // Lies between the fourth tick at 1000 and a fifth at 1250.
  AdvanceClockTo(1100);
  EXPECT_EQ(at, (std::vector<uint32_t>{250, 500, 750, 1000}));
}

TEST_F(PlatformTest, TimersReplaceInOrderAndDieWithTheirWindow) {
  Window a = Top(u"A");
  Window b = Top(u"B");
  SetTimer(a, 1, 100);
  SetTimer(a, 1, 300);  // re-arming replaces
  SetTimer(b, 2, 50);
  SetTimer(b, 3, 300);  // due with a's: arming order decides
  SetTimer(a, 4, 20);
  KillTimer(a, 4);
  g_log.clear();
  AdvanceClockTo(400);
  std::vector<std::pair<Window, WParam>> got;
  for (const Tick& t : Ticks()) got.push_back({t.window, t.id});
  // Timer 2 is due at 50. At 300 a's timer 1 precedes b's timer 3, because its second SetTimer
  // came first. Nothing comes at 100 or from the killed timer 4.
  EXPECT_EQ(got, (std::vector<std::pair<Window, WParam>>{{b, 2}, {a, 1}, {b, 3}}));
  // Due at 410, inside the next advance, so only the window's destruction can keep it silent.
  SetTimer(b, 5, 10);
  DestroyWindow(b);
  g_log.clear();
  AdvanceClockTo(500);
  EXPECT_TRUE(Ticks().empty());
}

namespace {

// A clock client with fixed event times; it records when it was advanced and
// posts a message to its window at each event.
struct FakeDevice {
  std::vector<uint64_t> events;
  size_t next = 0;
  Window notify = nullptr;
  std::vector<uint64_t> advancedTo;
};

uint64_t DeviceNextDue(void* c) {
  auto* d = static_cast<FakeDevice*>(c);
  // With no events left, the largest time means that nothing is due.
  return d->next < d->events.size() ? d->events[d->next] : UINT64_MAX;
}

void DeviceAdvance(void* c, uint64_t now) {
  auto* d = static_cast<FakeDevice*>(c);
  d->advancedTo.push_back(now);
  // Posts one message for each event up to now, so a clock jumping straight to 100 would post 30
  // and 60 together.
  while (d->next < d->events.size() && d->events[d->next] <= now) {
    PostMessage(d->notify, WM_USER + 9, WParam(d->events[d->next]), 0);
    ++d->next;
  }
}

}  // namespace

TEST_F(PlatformTest, ClockStopsAtEachDueEventAndRunsItsMessagesFirst) {
  std::vector<std::pair<uint32_t, uint32_t>> handled;  // message, clock when handled
  g_react = [&](Window, uint32_t m, WParam, LParam, LResult*) {
    if (m == WM_TIMER || m == WM_USER + 9) handled.push_back({m, GetTickCount()});
    return false;
  };
  Window top = Top();
  FakeDevice device{{30, 60}, 0, top, {}};
  ClockClient client{DeviceNextDue, DeviceAdvance, &device};
  AddClockClient(&client);
  SetTimer(top, 1, 45);
  AdvanceClockTo(100);
  // The client and its device are locals, so they must leave the clock before the test returns.
  RemoveClockClient(&client);
  EXPECT_EQ(handled, (std::vector<std::pair<uint32_t, uint32_t>>{
                         {WM_USER + 9, 30}, {WM_TIMER, 45}, {WM_USER + 9, 60}}));
  // The client is also advanced to the target itself, where it has no event.
  EXPECT_EQ(device.advancedTo.back(), 100u);
  EXPECT_EQ(ClockNow(), 100u);
}

TEST_F(PlatformTest, StepClockMovesOneEventAtATime) {
  Window top = Top();
  SetTimer(top, 1, 10);
  SetTimer(top, 2, 20);
  EXPECT_EQ(NextClockEvent(), 10u);
  // False means the step stopped at an event before the limit, true that it reached the limit: 10,
  // 20, then 50.
  EXPECT_FALSE(StepClock(50));
  EXPECT_EQ(ClockNow(), 10u);
  EXPECT_FALSE(StepClock(50));
  EXPECT_EQ(ClockNow(), 20u);
  EXPECT_TRUE(StepClock(50));
  EXPECT_EQ(ClockNow(), 50u);
  PumpPendingMessages();
  EXPECT_EQ(Got(top, WM_TIMER).size(), 2u);
}
