// Doubles of the platform and audio operations used by patch and dsp. They
// keep the state those calls leave (windows and their texts and classes,
// repaints, boxes shown, timers, the devices' states), so tests check where a
// command leaves the program rather than how it got there; windows are plain
// numbered handles with no procedures behind them.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/types.h"

namespace fakes {

constexpr int32_t kOutputBuffers = 5;
constexpr int32_t kOutputSamples = 16384;

extern std::vector<std::string> g_boxes;                  // "CAPTION: TEXT" of each message box shown
extern bool g_closeAsked;                                 // WM_CLOSE was sent to the main window
extern std::map<uint32_t, uint32_t> g_timers;             // the main window's armed timers: id -> ms
extern bool g_capturing;                                  // StartCapture succeeded, no ResetInput since
extern bool g_outputPaused;                               // PauseOutput was called
extern uint32_t g_tick;                                   // what GetTickCount returns
extern int g_startCaptureResult;                          // what StartCapture returns
extern int32_t g_fillCount;                               // FillPlaybackBuffers calls
extern int16_t g_output[kOutputBuffers][kOutputSamples];  // the "looping buffers"
extern int32_t g_allocations;                             // successful LocalAllocZeroed calls
extern int32_t g_liveBlocks;                              // allocated and not yet freed
extern Rect g_clientRect;                                 // what GetClientRect returns

// Clears the state, the counters, the failure plan and every window.
void Reset();
// A live window handle, as CreateWindowEx would return.
Window NewWindow();
// The text last set on a window, or "" if none.
std::u16string TextOf(Window window);
std::string Narrow(const char16_t* text);
// The class a window was created with, or "" for one made by NewWindow.
std::string ClassOf(Window window);
// How often the window was repainted: an UpdateWindow after an InvalidateRect.
int Repaints(Window window);

}  // namespace fakes
