// Horizontal trackbars with automatic ticks. A press jumps the thumb to the
// nearest position under the pointer; dragging follows it. Each change of
// position sends the parent WM_HSCROLL TB_THUMBTRACK (the new position in the
// high word, the trackbar in lParam); the release sends TB_ENDTRACK.
#include <algorithm>
#include "platform/ui/controls.h"
#include "platform/ui/ctl_internal.h"

namespace {

constexpr int kThumbWidth = 7;
constexpr int kThumbTop = 2;
constexpr int kMaxThumbHeight = 18, kMinThumbHeight = 6;
constexpr int kTickGap = 2, kTickLength = 3;
// Comes to 7 / 2 + 2 = 5 pixels.
constexpr int kEndRoom = kThumbWidth / 2 + 2;  // the thumb's half and a margin at each end
constexpr int32_t kDefaultMax = 100;

// The setters keep min <= pos <= max and tickEvery >= 1. Position, painting and tick arithmetic
// rely on this.
struct TrackData {
  int32_t min = 0, max = kDefaultMax, pos = 0;
  int32_t tickEvery = 1;
  bool dragging = false;
};

PerWindow<TrackData> g_trackbars;

TrackData* DataOf(Window window) { return g_trackbars.Find(window); }

// Worked out anew from the client area at each use. Painting and pointer handling share it, so the
// thumb is drawn where a press would find it.
struct Geometry {
  int left, right;  // x of the first and the last position
  int thumbHeight, channelY, tickTop;
};

Geometry GeometryOf(Window window) {
  Rect c = GetClientRect(window);
  Geometry g;
  g.left = c.left + kEndRoom;
  // A width of 101 gives 5 and 95. In a control too narrow for both ends, right falls back to left
  // and all positions share one x.
  g.right = std::max(g.left, c.right - 1 - kEndRoom);
  // What is left after the top margin, the gap and the ticks: a height of 24 gives 15, so the
  // channel is at 9 and the ticks start at 19.
  g.thumbHeight =
      std::clamp(int(c.bottom) - 2 * kThumbTop - kTickGap - kTickLength, kMinThumbHeight, kMaxThumbHeight);
  g.channelY = kThumbTop + g.thumbHeight / 2;
  g.tickTop = kThumbTop + g.thumbHeight + kTickGap;
  return g;
}

// Multiplies in 64 bits before dividing and rounds down. With ends 5 and 95 and the range 0 to
// 100, position 50 lies at 5 + 45 = 50. A range of one position would divide by zero, so it is
// answered first.
int XOf(const Geometry& g, const TrackData& d, int32_t pos) {
  if (d.max <= d.min) return g.left;
  return g.left + int(int64_t(pos - d.min) * (g.right - g.left) / (d.max - d.min));
}

// The inverse of XOf, but rounded to the nearest position: adding span before dividing by twice
// the span adds one half. With ends 5 and 95 and the range 0 to 100, x 51 gives (46 * 100 * 2 +
// 90) / 180 = 51. Points beyond an end count as that end.
int32_t NearestPosition(const Geometry& g, const TrackData& d, int x) {
  int span = g.right - g.left;
  if (span <= 0 || d.max <= d.min) return d.min;
  int64_t offset = std::clamp(x, g.left, g.right) - g.left;
  int64_t range = int64_t(d.max) - d.min;
  return d.min + int32_t((offset * range * 2 + span) / (2 * int64_t(span)));
}

void Paint(Window window, Surface* s, const TrackData& d) {
  Rect c = GetClientRect(window);
  Brush* brush = AskColors(window, s, WM_CTLCOLORSTATIC, nullptr);
  FillRect(s, c, brush);
  Color ink = TextColorOf(s);
  Geometry g = GeometryOf(window);
  FrameColor(s, {g.left - 1, g.channelY - 1, g.right + 2, g.channelY + 2}, ink);
  int last = -1;  // ticks closer than a pixel are drawn once
  // Goes up to one step past the maximum and caps the tick there, so the last position has a tick
  // even when the steps miss it. Every 30 from 0 to 100 gives 0, 30, 60, 90 and 100. When the
  // steps do hit the maximum, the repeated tick falls on the same x and is skipped.
  for (int64_t p = d.min; p <= d.max + int64_t(d.tickEvery); p += d.tickEvery) {
    int x = XOf(g, d, int32_t(std::min<int64_t>(p, d.max)));
    if (x != last) FillColor(s, {x, g.tickTop, x + 1, g.tickTop + kTickLength}, ink);
    last = x;
  }
  // Three pixels lie on either side of the position's x.
  int thumb = XOf(g, d, d.pos) - kThumbWidth / 2;
  Rect t{thumb, kThumbTop, thumb + kThumbWidth, kThumbTop + g.thumbHeight};
  FillColor(s, t, d.dragging ? ink : BrushColorOr(brush, kControlFace));
  FrameColor(s, t, ink);
}

void OnPaint(Window window) {
  PaintInfo info;
  Surface* s = BeginPaint(window, &info);
  if (TrackData* d = DataOf(window); s && d) Paint(window, s, *d);
  EndPaint(window, &info);
}

// The position travels as 16 bits, so -5 arrives as 0xFFFB and the parent must read it as signed.
// SendMessage returns only after the parent has handled it, and the parent may destroy the
// trackbar meanwhile.
void Scroll(Window window, uint16_t code, int32_t pos) {
  if (Window parent = GetParent(window))
    SendMessage(parent, WM_HSCROLL, MakeWParam(code, uint16_t(pos)), WindowParam(window));
}

void Follow(Window window, TrackData* d, int x) {
  int32_t pos = NearestPosition(GeometryOf(window), *d, x);
  // Moves within the same position neither repaint nor notify.
  if (pos == d->pos) return;
  d->pos = pos;
  InvalidateRect(window, nullptr, false);
  // Must stay last: d may be gone once the parent has run.
  Scroll(window, TB_THUMBTRACK, pos);
}

void OnPointer(Window window, uint32_t message, LParam point) {
  TrackData* d = DataOf(window);
  // Moves and releases count only after a press on this trackbar.
  if (!d || (message != WM_LBUTTONDOWN && !d->dragging)) return;
  if (message == WM_LBUTTONDOWN) {
    d->dragging = true;
    InvalidateRect(window, nullptr, false);
  }
  // The release is followed as well, so the parent hears of a last change before TB_ENDTRACK.
  Follow(window, d, PointX(point));
  d = DataOf(window);  // the parent may have removed it
  if (!d || message != WM_LBUTTONUP) return;
  // Cleared before the parent is told, as d must not be touched after that call.
  d->dragging = false;
  InvalidateRect(window, nullptr, false);
  Scroll(window, TB_ENDTRACK, d->pos);
}

// Clamps to the range and tells the parent nothing; only the pointer causes notifications.
void SetPosition(Window window, bool redraw, int32_t pos) {
  TrackData* d = DataOf(window);
  if (!d) return;
  d->pos = std::clamp(pos, d->min, d->max);
  if (redraw) InvalidateRect(window, nullptr, false);
}

// The range comes as two signed 16-bit ends; a maximum below the minimum
// leaves a single position.
void SetRange(Window window, bool redraw, LParam range) {
  TrackData* d = DataOf(window);
  if (!d) return;
  // The cast through int16_t restores the sign: a low word of 0xFFF6 is -10.
  d->min = int16_t(LowWord(uintptr_t(range)));
  d->max = std::max(d->min, int32_t(int16_t(HighWord(uintptr_t(range)))));
  // Pulls the old position into the new range: 80 becomes 50 when the range shrinks to 0 to 50.
  SetPosition(window, redraw, d->pos);
}

void SetTickFrequency(Window window, WParam every) {
  TrackData* d = DataOf(window);
  if (!d) return;
  // Clamped while still unsigned and wide, so that narrowing cannot turn a huge value negative. A
  // step of 0 would keep the tick loop in Paint from ever ending.
  d->tickEvery = int32_t(std::clamp<WParam>(every, 1, INT16_MAX));
  InvalidateRect(window, nullptr, false);
}

// Serves the three read messages through a pointer to member; a window without data answers 0.
LResult Field(Window window, int32_t TrackData::*field) {
  TrackData* d = DataOf(window);
  return d ? d->*field : 0;
}

}  // namespace

LResult TrackbarProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_CREATE: g_trackbars.Create(window); return 0;
    case WM_DESTROY: g_trackbars.Erase(window); return 0;
    case WM_PAINT: OnPaint(window); return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: OnPointer(window, message, lParam); return 0;
    case TBM_GETPOS: return Field(window, &TrackData::pos);
    case TBM_GETRANGEMIN: return Field(window, &TrackData::min);
    case TBM_GETRANGEMAX: return Field(window, &TrackData::max);
    case TBM_SETPOS: SetPosition(window, wParam != 0, int32_t(lParam)); return 0;
    case TBM_SETRANGE: SetRange(window, wParam != 0, lParam); return 0;
    case TBM_SETTICFREQ: SetTickFrequency(window, wParam); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}
