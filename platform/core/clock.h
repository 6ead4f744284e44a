// The program's clock: milliseconds since the front end started it. The
// headless front end moves it only when a script waits; the window front end
// follows real time.
#pragma once
#include <cstdint>

uint32_t GetTickCount();

// --- Front-end side -------------------------------------------------------

// Virtual clock (headless): time moves only through AdvanceClockTo. Real clock
// (window front end): milliseconds of the monotonic clock since start.
void UseVirtualClock();
void UseRealClock();
bool IsVirtualClock();
// Milliseconds as a 64-bit count (GetTickCount is its low 32 bits).
uint64_t ClockNow();

// Anything scheduled on the clock besides window timers (the virtual wave
// devices). nextDue returns the time of its next event, or UINT64_MAX;
// advanceTo brings it up to `now`, posting whatever falls due.
struct ClockClient {
  uint64_t (*nextDue)(void* context);
  void (*advanceTo)(void* context, uint64_t now);
  void* context;
};
void AddClockClient(const ClockClient* client);
void RemoveClockClient(const ClockClient* client);

// Virtual clock only: moves time forward to `target` in steps, stopping at
// each due timer or client event, posting it and running the messages it
// causes before time moves on.
void AdvanceClockTo(uint64_t target);
