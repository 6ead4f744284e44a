// Basic types shared by every platform service: opaque handles, message
// parameters, geometry and colour.
#pragma once
#include <cstdint>

// Opaque handles. A Window handle is an identifier, never dereferenced by
// callers; handles are not reused within a run, so a stale one is simply
// "not a window". nullptr means none.
struct WindowTag;
using Window = WindowTag*;
struct Surface;  // drawing context: a window's paint surface or a memory surface
struct Bitmap;
struct Brush;
struct Pen;
struct Font;
struct Icon;

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

using WindowProc = LResult (*)(Window window, uint32_t message, WParam wParam, LParam lParam);

struct Rect {
  int32_t left, top, right, bottom;
};
struct Point {
  int32_t x, y;
};
struct Size {
  int32_t cx, cy;
};

// 0x00RRGGBB
using Color = uint32_t;
constexpr Color Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}
constexpr uint8_t RedOf(Color c) { return uint8_t(c >> 16); }
constexpr uint8_t GreenOf(Color c) { return uint8_t(c >> 8); }
constexpr uint8_t BlueOf(Color c) { return uint8_t(c); }

constexpr uint16_t LowWord(uintptr_t v) { return uint16_t(v & 0xFFFF); }
constexpr uint16_t HighWord(uintptr_t v) { return uint16_t((v >> 16) & 0xFFFF); }
constexpr LParam MakeLParam(uint16_t low, uint16_t high) {
  return LParam(uint32_t(low) | (uint32_t(high) << 16));
}
constexpr WParam MakeWParam(uint16_t low, uint16_t high) {
  return WParam(uint32_t(low) | (uint32_t(high) << 16));
}
// Pointer messages: client x in the low, y in the high 16 bits, both signed.
constexpr int16_t PointX(LParam p) { return int16_t(uint16_t(uintptr_t(p) & 0xFFFF)); }
constexpr int16_t PointY(LParam p) { return int16_t(uint16_t((uintptr_t(p) >> 16) & 0xFFFF)); }
constexpr LParam MakePointParam(int x, int y) {
  return MakeLParam(uint16_t(int16_t(x)), uint16_t(int16_t(y)));
}

inline LParam WindowParam(Window w) { return reinterpret_cast<LParam>(w); }
inline Window WindowFromParam(LParam p) { return reinterpret_cast<Window>(p); }

constexpr int kIdOk = 1;      // IDOK: the Done button and OK buttons send it
constexpr int kIdCancel = 2;  // IDCANCEL: the Escape key in a dialog
constexpr int IDOK = kIdOk;
constexpr int IDCANCEL = kIdCancel;
