/*
 * Replaces the platform and audio calls with versions that record their effects in globals, which
 * tests read back. A window handle is just a counter value cast to a pointer, and that number keys
 * the separate records of text, class, pending invalidation and repaint count. Other globals work
 * the other way: a test presets the tick, client rectangle or capture result, and the matching
 * call returns it. All of this is process-wide, so Reset has to run before each test.
 */
#include "fakes.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "audio/audio.h"
#include "state/model.h"
#include "state/shared.h"
#include "platform/core/clock.h"
#include "platform/ui/dialog.h"
#include "platform/core/memory.h"
#include "platform/core/window.h"

namespace fakes {

std::vector<std::string> g_boxes;
bool g_closeAsked = false;
std::map<uint32_t, uint32_t> g_timers;
bool g_capturing = false;
bool g_outputPaused = false;
uint32_t g_tick = 0;
int g_startCaptureResult = 0;
int32_t g_fillCount = 0;
int16_t g_output[kOutputBuffers][kOutputSamples];
int32_t g_allocations = 0;
int32_t g_liveBlocks = 0;
Rect g_clientRect = {0, 0, 240, 80};

namespace {
std::set<uintptr_t> g_windows;
std::map<uintptr_t, std::u16string> g_texts;
std::map<uintptr_t, std::string> g_classes;
std::set<uintptr_t> g_invalid;
std::map<uintptr_t, int> g_repaints;
// Starts at 1 so that no created window compares equal to a null handle.
uintptr_t g_nextWindow = 1;
int g_failIn = 0;

uintptr_t Key(Window window) { return reinterpret_cast<uintptr_t>(window); }
}  // namespace

// Live blocks are forgotten here, not freed; freeing one after a reset would drive g_liveBlocks
// negative.
void Reset() {
  g_boxes.clear();
  g_closeAsked = false;
  g_timers.clear();
  g_capturing = false;
  g_outputPaused = false;
  g_tick = 0;
  g_startCaptureResult = 0;
  g_fillCount = 0;
  std::memset(g_output, 0, sizeof g_output);
  g_allocations = 0;
  g_liveBlocks = 0;
  g_failIn = 0;
  g_windows.clear();
  g_texts.clear();
  g_classes.clear();
  g_invalid.clear();
  g_repaints.clear();
  g_nextWindow = 1;
  g_clientRect = {0, 0, 240, 80};
}

Window NewWindow() {
  uintptr_t id = g_nextWindow++;
  g_windows.insert(id);
  return reinterpret_cast<Window>(id);
}

std::u16string TextOf(Window window) {
  auto it = g_texts.find(Key(window));
  return it == g_texts.end() ? std::u16string() : it->second;
}

std::string ClassOf(Window window) {
  auto it = g_classes.find(Key(window));
  return it == g_classes.end() ? std::string() : it->second;
}

int Repaints(Window window) {
  auto it = g_repaints.find(Key(window));
  return it == g_repaints.end() ? 0 : it->second;
}

// Null gives an empty string. Each unit is cut to one char, so only ASCII text survives unchanged.
std::string Narrow(const char16_t* text) {
  std::string s;
  for (; text && *text; text++) s.push_back(char(*text));
  return s;
}

}  // namespace fakes

using namespace fakes;

// --- memory ---
void* LocalAllocZeroed(size_t bytes) {
  // With FailNthAllocation(2), the first call lowers the count to 1 and succeeds, the second
  // reaches 0 and returns null, and later calls succeed again. The failed call leaves both
  // counters alone.
  if (g_failIn > 0 && --g_failIn == 0) return nullptr;
  g_allocations++;
  g_liveBlocks++;
  return std::calloc(1, bytes);
}
void LocalFree(void* block) {
  if (!block) return;
  g_liveBlocks--;
  std::free(block);
}
void FailNthAllocation(int n) { g_failIn = n; }

// --- windows ---
int MessageBox(Window, const char16_t* text, const char16_t* caption, uint32_t) {
  g_boxes.push_back(Narrow(caption) + ": " + Narrow(text));
  return IDOK;
}
LResult SendMessage(Window window, uint32_t message, WParam, LParam) {
  if (window != nullptr && window == g_mainWindow && message == WM_CLOSE) g_closeAsked = true;
  return 0;
}
void SetTimer(Window window, uint32_t id, uint32_t ms) {
  if (window != nullptr && window == g_mainWindow) g_timers[id] = ms;
}
void InvalidateRect(Window window, const Rect*, bool) { g_invalid.insert(Key(window)); }
void UpdateWindow(Window window) {
  // Several invalidations before one update count as a single repaint, and an update with nothing
  // pending counts as none.
  if (g_invalid.erase(Key(window)) != 0) g_repaints[Key(window)]++;
}
Rect GetClientRect(Window) { return g_clientRect; }
// Parent 1 with id 5 gives 100005. These handles never enter g_windows, so IsWindow reports false
// for them.
Window GetDlgItem(Window parent, int id) {
  // A stable handle per (parent, id), distinct from every created window.
  return reinterpret_cast<Window>(Key(parent) * 100000 + uintptr_t(id));
}
void SetWindowText(Window window, const char16_t* text) { g_texts[Key(window)] = text; }
bool IsWindow(Window window) { return g_windows.count(Key(window)) != 0; }
// Text, class and repaint count stay readable after destruction; numbers are not reused until
// Reset.
void DestroyWindow(Window window) { g_windows.erase(Key(window)); }
Window CreateWindowEx(uint32_t, const char16_t* className, const char16_t*, uint32_t, int32_t, int32_t,
                      int32_t, int32_t, Window, int, void*) {
  Window w = NewWindow();
  g_classes[Key(w)] = Narrow(className);
  return w;
}

// --- clock ---
uint32_t GetTickCount() { return g_tick; }

// --- audio ---
int StartCapture() {
  if (g_startCaptureResult == 0) g_capturing = true;
  return g_startCaptureResult;
}
uint32_t ResetInput() {
  g_capturing = false;
  return 0;
}
uint32_t PauseOutput() {
  g_outputPaused = true;
  return 0;
}
int FillPlaybackBuffers(const int16_t* block) {
  g_fillCount++;
  // The block must hold at least kOutputSamples samples, 32768 bytes, since each buffer copies
  // that much from its start.
  for (auto& buffer : g_output) std::memcpy(buffer, block, sizeof buffer);
  return 0;
}
