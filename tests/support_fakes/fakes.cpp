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

std::vector<std::string> g_log;
bool g_logging = true;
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
uintptr_t g_nextWindow = 1;
int g_failIn = 0;

void Log(const std::string& line) { g_log.push_back(line); }
// The two windows that matter by name, any other by number.
std::string Id(Window w) {
  if (w && w == g_mainWindow) return "main";
  if (w && w == g_panel) return "panel";
  return std::to_string(reinterpret_cast<uintptr_t>(w));
}
}  // namespace

void Reset() {
  g_log.clear();
  g_logging = true;
  g_tick = 0;
  g_startCaptureResult = 0;
  g_fillCount = 0;
  std::memset(g_output, 0, sizeof g_output);
  g_allocations = 0;
  g_liveBlocks = 0;
  g_failIn = 0;
  g_windows.clear();
  g_texts.clear();
  g_nextWindow = 1;
  g_clientRect = {0, 0, 240, 80};
}

Window NewWindow() {
  uintptr_t id = g_nextWindow++;
  g_windows.insert(id);
  return reinterpret_cast<Window>(id);
}

std::u16string TextOf(Window window) {
  auto it = g_texts.find(reinterpret_cast<uintptr_t>(window));
  return it == g_texts.end() ? std::u16string() : it->second;
}

std::string Narrow(const char16_t* text) {
  std::string s;
  for (; text && *text; text++) s.push_back(char(*text));
  return s;
}

std::vector<std::string> Lines(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : g_log)
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  return out;
}

}  // namespace fakes

using namespace fakes;

// --- memory ---
void* LocalAllocZeroed(size_t bytes) {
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
  if (g_logging) Log("MessageBox " + Narrow(caption) + ": " + Narrow(text));
  return IDOK;
}
LResult SendMessage(Window window, uint32_t message, WParam wParam, LParam) {
  if (g_logging)
    Log("SendMessage " + Id(window) + " " + std::to_string(message) + " " + std::to_string(wParam));
  return 0;
}
void SetTimer(Window window, uint32_t id, uint32_t ms) {
  if (g_logging) Log("SetTimer " + Id(window) + " " + std::to_string(id) + " " + std::to_string(ms));
}
void InvalidateRect(Window window, const Rect* rect, bool erase) {
  std::string area = rect ? std::to_string(rect->right) + "x" + std::to_string(rect->bottom) : "all";
  if (g_logging) Log("InvalidateRect " + Id(window) + " " + area + (erase ? " erase" : ""));
}
void UpdateWindow(Window window) { Log("UpdateWindow " + Id(window)); }
Rect GetClientRect(Window) { return g_clientRect; }
Window GetDlgItem(Window parent, int id) {
  // A stable handle per (parent, id), distinct from every created window.
  return reinterpret_cast<Window>(reinterpret_cast<uintptr_t>(parent) * 100000 + uintptr_t(id));
}
void SetWindowText(Window window, const char16_t* text) {
  g_texts[reinterpret_cast<uintptr_t>(window)] = text;
  if (g_logging) Log("SetWindowText " + Id(window) + " " + Narrow(text));
}
bool IsWindow(Window window) { return g_windows.count(reinterpret_cast<uintptr_t>(window)) != 0; }
void DestroyWindow(Window window) {
  g_windows.erase(reinterpret_cast<uintptr_t>(window));
  if (g_logging) Log("DestroyWindow " + Id(window));
}
Window CreateWindowEx(uint32_t, const char16_t* className, const char16_t*, uint32_t, int32_t, int32_t,
                      int32_t, int32_t, Window, int, void*) {
  Window w = NewWindow();
  if (g_logging) Log("CreateWindowEx " + Narrow(className) + " " + Id(w));
  return w;
}

// --- clock ---
uint32_t GetTickCount() { return g_tick; }

// --- audio ---
int StartCapture() {
  if (g_logging) Log("StartCapture");
  return g_startCaptureResult;
}
uint32_t ResetInput() {
  if (g_logging) Log("ResetInput");
  return 0;
}
uint32_t PauseOutput() {
  if (g_logging) Log("PauseOutput");
  return 0;
}
int FillPlaybackBuffers(const int16_t* block) {
  g_fillCount++;
  for (auto& buffer : g_output) std::memcpy(buffer, block, sizeof buffer);
  if (g_logging) Log("FillPlaybackBuffers");
  return 0;
}
