// Controls on the headless platform: a recording top-level window (at screen
// (0, 26)) as the parent, and input injected at client coordinates of it.
#pragma once
#include <string>
#include <utility>
#include <vector>
#include "platform/ui/controls.h"
#include "tests/platform/core_fixture.h"

class ControlsTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    RegisterControlClasses();
    parent_ = Top();
  }

  Window Make(const char16_t* cls, const char16_t* text, uint32_t style, Rect r, int id) {
    return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                          r.bottom - r.top, parent_, id, nullptr);
  }
  // Pointer input at the parent's client coordinates, run at once.
  void Press(int x, int y) { Pointer(WM_LBUTTONDOWN, x, y); }
  void Move(int x, int y) { Pointer(WM_MOUSEMOVE, x, y); }
  void Release(int x, int y) { Pointer(WM_LBUTTONUP, x, y); }
  void Tap(int x, int y) {
    Press(x, y);
    Release(x, y);
  }
  void Pointer(uint32_t message, int x, int y) {
    Point p = ClientToScreen(parent_, {x, y});
    InjectPointer(message, p.x, p.y);
    PumpPendingMessages();
  }
  void Type(const std::u16string& text) {
    InjectText(text);
    PumpPendingMessages();
  }
  // (control number, notification code) of each WM_COMMAND the parent got.
  std::vector<std::pair<int, int>> Commands() {
    std::vector<std::pair<int, int>> out;
    for (const Logged& l : Got(parent_, WM_COMMAND)) out.push_back({LowWord(l.wParam), HighWord(l.wParam)});
    return out;
  }
  static std::u16string Text(Window w) {
    char16_t buffer[256] = {};
    GetWindowText(w, buffer, 256);
    return buffer;
  }
  // A pixel of the composed screen at the parent's client coordinates.
  uint32_t Pixel(int x, int y) {
    PumpPendingMessages();
    Point p = ClientToScreen(parent_, {x, y});
    return ComposeScreen()[size_t(p.y) * kScreenWidth + size_t(p.x)];
  }

  Window parent_ = nullptr;
};
