// Recording doubles of the platform and audio operations used by patch and dsp.
// Each call appends one readable line to the log (unless logging is off);
// windows are plain numbered handles with no procedures behind them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/types.h"

namespace fakes {

constexpr int32_t kOutputBuffers = 5;
constexpr int32_t kOutputSamples = 16384;

extern std::vector<std::string> g_log;
extern bool g_logging;
extern uint32_t g_tick;                                   // what GetTickCount returns
extern int g_startCaptureResult;                          // what StartCapture returns
extern int32_t g_fillCount;                               // FillPlaybackBuffers calls
extern int16_t g_output[kOutputBuffers][kOutputSamples];  // the "looping buffers"
extern int32_t g_allocations;                             // successful LocalAllocZeroed calls
extern int32_t g_liveBlocks;                              // allocated and not yet freed
extern Rect g_clientRect;                                 // what GetClientRect returns

// Clears the log, the counters, the failure plan and every window.
void Reset();
// A live window handle, as CreateWindowEx would return.
Window NewWindow();
// The text last set on a window, or "" if none.
std::u16string TextOf(Window window);
std::string Narrow(const char16_t* text);
// Lines of the log that start with prefix.
std::vector<std::string> Lines(const std::string& prefix);

}  // namespace fakes
