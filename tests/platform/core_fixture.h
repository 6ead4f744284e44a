// A fresh headless platform per test and a window class that logs every
// message it gets; a test may answer messages itself through react.
#pragma once
#include <gtest/gtest.h>
#include <functional>
#include <vector>
#include "platform/core/clock.h"
#include "platform/core/frontend.h"
#include "platform/core/paint.h"
#include "platform/core/window.h"

struct Logged {
  Window window;
  uint32_t message;
  WParam wParam;
  LParam lParam;
};

inline std::vector<Logged> g_log;
// Returns true when it handled the message (result in *result).
inline std::function<bool(Window, uint32_t, WParam, LParam, LResult*)> g_react;

inline LResult RecordingProc(Window w, uint32_t m, WParam wp, LParam lp) {
  g_log.push_back({w, m, wp, lp});
  LResult result = 0;
  if (g_react && g_react(w, m, wp, lp, &result)) return result;
  return DefWindowProc(w, m, wp, lp);
}

inline constexpr char16_t kRecClass[] = u"RecordingClass";

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPlatform(ClockKind::Virtual);
    g_log.clear();
    g_react = nullptr;
    if (!IsClassRegistered(kRecClass))
      RegisterWindowClass({0, RecordingProc, nullptr, GetStockBrush(StockBrush::Black), kRecClass});
  }
  void TearDown() override {
    g_react = nullptr;
    InitPlatform(ClockKind::Virtual);
  }

  static Window Top(const char16_t* title = u"Top") {
    return CreateWindowEx(0, kRecClass, title, WS_VISIBLE, kUseDefault, 0, kUseDefault, 0, nullptr, 0,
                          nullptr);
  }
  static Window Child(Window parent, int x, int y, int w, int h, int id = 0) {
    return CreateWindowEx(0, kRecClass, u"", WS_CHILD | WS_VISIBLE, x, y, w, h, parent, id, nullptr);
  }
  // The messages of one kind (or all) that reached window, in order.
  static std::vector<Logged> Got(Window window, uint32_t message = WM_NULL) {
    std::vector<Logged> out;
    for (const Logged& l : g_log)
      if (l.window == window && (message == WM_NULL || l.message == message)) out.push_back(l);
    return out;
  }
};
