// The program's clock: virtual (moved only by the front end) or real.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>
#include "platform/core/clock.h"
#include "platform/core/core.h"
#include "platform/core/frontend.h"

namespace {

// Keeps the time in milliseconds and hands it to window timers and clock clients. StepClock moves
// virtual time to the next due event or to the target, posts the timers due, then advances the
// clients; AdvanceClockTo alternates such steps with running the messages they cause.
std::atomic<bool> g_virtual{true};
std::atomic<uint64_t> g_virtualNow{0};
std::chrono::steady_clock::time_point g_realStart = std::chrono::steady_clock::now();
std::vector<const ClockClient*> g_clients;

uint64_t NextClientDue() {
  uint64_t next = UINT64_MAX;
  for (const ClockClient* c : g_clients) next = std::min(next, c->nextDue(c->context));
  return next;
}

// Clients see every step, so each one's own time follows the clock.
void AdvanceClients(uint64_t now) {
  std::vector<const ClockClient*> clients = g_clients;  // a client may remove itself
  // The loop runs over the copy, but each client is looked up in the live list first, so one
  // removed by an earlier client's callback is not called.
  for (const ClockClient* c : clients)
    if (std::find(g_clients.begin(), g_clients.end(), c) != g_clients.end()) c->advanceTo(c->context, now);
}

}  // namespace

void ResetClock(bool virtualClock) {
  g_virtual = virtualClock;
  g_virtualNow = 0;
  g_realStart = std::chrono::steady_clock::now();
}

uint32_t GetTickCount() { return uint32_t(ClockNow()); }

void UseVirtualClock() { ResetClock(true); }
void UseRealClock() { ResetClock(false); }
bool IsVirtualClock() { return g_virtual; }

uint64_t ClockNow() {
  if (g_virtual) return g_virtualNow;
  auto elapsed = std::chrono::steady_clock::now() - g_realStart;
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void AddClockClient(const ClockClient* client) {
  if (client && std::find(g_clients.begin(), g_clients.end(), client) == g_clients.end())
    g_clients.push_back(client);
}

void RemoveClockClient(const ClockClient* client) {
  g_clients.erase(std::remove(g_clients.begin(), g_clients.end(), client), g_clients.end());
}

uint64_t NextClockEvent() { return std::min(NextTimerDue(), NextClientDue()); }

bool StepClock(uint64_t target) {
  if (!g_virtual) {
    uint64_t now = ClockNow();
    PostDueTimers(now);
    AdvanceClients(now);
    return now >= target;
  }
  uint64_t now = g_virtualNow;
  uint64_t next = NextClockEvent();
  // With now 100, target 350 and events at 200 and 450, the first step stops at 200 and returns
  // false, the second jumps to 350 and returns true. An event due exactly at the target is posted
  // first and takes another step.
  if (next > target) {
    // Nothing falls due on the way: the clock jumps to the target.
    if (target > now) g_virtualNow = target;
    AdvanceClients(g_virtualNow);
    return true;
  }
  // An overdue event leaves the time as it is; the clock does not run backwards.
  if (next > now) g_virtualNow = next;
  PostDueTimers(g_virtualNow);
  AdvanceClients(g_virtualNow);
  return false;
}

void AdvanceClockTo(uint64_t target) {
  while (!StepClock(target)) PumpPendingMessages();
  // The final step can still have clients post messages, and the loop ends without running them.
  PumpPendingMessages();
}
