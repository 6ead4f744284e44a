// Surfaces and what draws on them: fills, lines, polygons, copies and icons.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "platform/core/core.h"
#include "platform/core/frontend.h"

namespace {

// Has no pixels until GetSurface(nullptr) first allocates them, and none again after ResetDesktop,
// so an empty pixel vector is the test for "nobody has drawn on the desktop yet".
Bitmap g_desktop;  // what GetSurface(nullptr) draws on: the screen under every window

// Rectangles that do not meet give right <= left or bottom <= top, not a normalised zero
// rectangle, so callers test the result with Empty or let their loops run zero times.
Rect Intersect(Rect a, Rect b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}
bool Empty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Client to bitmap coordinates, saturating so extreme values cannot overflow.
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
int32_t Shift(int32_t v, int32_t by) { return Clamp32(int64_t(v) + by); }
Rect ToBitmap(const Surface* s, const Rect& r) {
  return {Shift(r.left, s->originX), Shift(r.top, s->originY), Shift(r.right, s->originX),
          Shift(r.bottom, s->originY)};
}

void DefaultSelections(Surface* s) {
  s->brush = GetStockBrush(StockBrush::White);
  s->pen = DefaultPen();
  s->font = DefaultFont();
}

// Resets the clip to the whole bitmap and drops the exclusions. The drawing code checks
// coordinates against the clip alone, so the clip must never reach past the bitmap's edges.
void ClipToBitmap(Surface* s) {
  s->clip = s->bitmap ? Rect{0, 0, s->bitmap->width, s->bitmap->height} : Rect{0, 0, 0, 0};
  s->exclusionCount = 0;
}

// Takes bitmap coordinates, with the surface's origin already added. They are 64-bit so that
// callers can add an origin to extreme values without overflow.
bool Visible(const Surface* s, int64_t x, int64_t y) {
  if (x < s->clip.left || x >= s->clip.right || y < s->clip.top || y >= s->clip.bottom) return false;
  for (int i = 0; i < s->exclusionCount; ++i) {
    const Rect& e = s->exclusions[i];
    if (x >= e.left && x < e.right && y >= e.top && y < e.bottom) return false;
  }
  return true;
}

// Calls fn(x0, x1) for each visible run [x0, x1) of bitmap row y within [left, right).
template <class Fn>
void ForSpans(const Surface* s, int32_t y, int32_t left, int32_t right, Fn fn) {
  if (y < s->clip.top || y >= s->clip.bottom) return;
  left = std::max(left, s->clip.left);
  right = std::min(right, s->clip.right);
  if (left >= right) return;
  // Only exclusions that cross this row and overlap [left, right) matter. Sorted by left edge,
  // they let one sweep from left to right find the gaps. With [0, 10) and cuts [2, 4) and [3, 6),
  // fn gets (0, 2) and then (6, 10).
  Rect cuts[kMaxClipExclusions];
  int n = 0;
  for (int i = 0; i < s->exclusionCount; ++i) {
    const Rect& e = s->exclusions[i];
    if (y >= e.top && y < e.bottom && e.right > left && e.left < right) cuts[n++] = e;
  }
  std::sort(cuts, cuts + n, [](const Rect& a, const Rect& b) { return a.left < b.left; });
  int32_t x = left;
  for (int i = 0; i < n && x < right; ++i) {
    if (cuts[i].left > x) fn(x, std::min(cuts[i].left, right));
    // The max keeps x from moving back when a cut lies wholly inside an earlier, longer one, which
    // would paint part of the excluded area.
    x = std::max(x, cuts[i].right);
  }
  if (x < right) fn(x, right);
}

void Plot(Surface* s, int64_t x, int64_t y, Color c) {
  if (Visible(s, x, y)) s->bitmap->pixels[size_t(y) * s->bitmap->width + size_t(x)] = c;
}

// A pen dot centred on the pixel; wider pens draw squares.
void PenDot(Surface* s, int64_t x, int64_t y) {
  int w = std::max(1, s->pen->width);
  // An odd width is centred: 3 covers x-1 to x+1. An even one has its extra pixel to the right and
  // below: 2 covers x and x+1.
  int64_t x0 = x + s->originX - (w - 1) / 2, y0 = y + s->originY - (w - 1) / 2;
  for (int j = 0; j < w; ++j)
    for (int i = 0; i < w; ++i) Plot(s, x0 + i, y0 + j, s->pen->color);
}

// Bresenham; the end point is left out, so joined segments draw each corner once.
void Line(Surface* s, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  // A segment wholly to one side of the clip draws nothing: skip its steps.
  int64_t reach = std::max(1, s->pen->width);
  // The clip is moved into client coordinates to match the end points, and widened by the pen
  // width because a dot centred just outside can still reach in.
  int64_t left = s->clip.left - s->originX - reach, right = s->clip.right - s->originX + reach;
  int64_t top = s->clip.top - s->originY - reach, bottom = s->clip.bottom - s->originY + reach;
  if ((x0 < left && x1 < left) || (x0 > right && x1 > right) || (y0 < top && y1 < top) ||
      (y0 > bottom && y1 > bottom))
    return;
  int64_t dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int64_t err = dx - dy;
  // err decides on each step whether to move in x, in y or in both. From (0,0) to (3,1), dx is 3,
  // dy is 1 and err starts at 2: the dots fall on (0,0), (1,0) and (2,1), and the loop stops on
  // reaching (3,1). A segment of zero length draws nothing.
  while (x0 != x1 || y0 != y1) {
    PenDot(s, x0, y0);
    int64_t e2 = 2 * err;
    if (e2 > -dy) err -= dy, x0 += sx;
    if (e2 < dx) err += dx, y0 += sy;
  }
}

bool HasPen(const Surface* s) { return s->pen && s->pen->style != PS_NULL; }

// Fills one client row by the even-odd rule: it collects the x where each edge crosses the row's
// centre line, sorts them and fills between pairs. Row y plus the origin must lie inside the
// bitmap, which Polygon ensures by limiting rows to the clip.
void FillPolygonRow(Surface* s, const Point* pts, int count, int32_t y, std::vector<double>& xs) {
  // Vertices have whole coordinates, so a centre line at .5 never passes through one, and a closed
  // outline always gives an even number of crossings.
  double yc = y + 0.5;
  xs.clear();
  for (int i = 0; i < count; ++i) {
    const Point& a = pts[i];
    const Point& b = pts[(i + 1) % count];
    if (a.y == b.y) continue;
    double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
    if (yc < lo || yc >= hi) continue;
    xs.push_back(a.x + (yc - a.y) * double(b.x - a.x) / double(b.y - a.y));
  }
  std::sort(xs.begin(), xs.end());
  Color c = s->brush->color;
  int32_t by = y + s->originY;
  for (size_t i = 0; i + 1 < xs.size(); i += 2) {
    // A pixel is filled when its centre lies in [left crossing, right crossing). For the triangle
    // (0,0), (4,0), (0,4), row 1 has crossings 0 and 2.5, which become 0 and 2, so pixels 0 and 1
    // are filled. Polygons sharing an edge thus neither overlap nor leave a gap.
    double from = std::ceil(xs[i] - 0.5), to = std::ceil(xs[i + 1] - 0.5);
    // Limiting the ends before the cast keeps the conversion to int32_t defined and leaves room to
    // add originX.
    from = std::max(from, double(INT32_MIN / 2));
    to = std::min(to, double(INT32_MAX / 2));
    if (from >= to) continue;
    int32_t left = int32_t(from) + s->originX, right = int32_t(to) + s->originX;
    uint32_t* row = s->bitmap->pixels.data() + size_t(by) * s->bitmap->width;
    ForSpans(s, by, left, right, [&](int32_t a, int32_t b) { std::fill(row + a, row + b, c); });
  }
}

Surface* NewWindowSurface(WindowRec* rec) {
  auto* s = new Surface;
  DefaultSelections(s);
  InitWindowSurface(s, rec);
  return s;
}

}  // namespace

// --- window surfaces ---------------------------------------------------------

namespace {

// A child's rectangle in the bitmap, given its parent's client origin there.
Rect ChildArea(const WindowRec* kid, Point parentOrigin) {
  return {kid->rect.left + parentOrigin.x, kid->rect.top + parentOrigin.y, kid->rect.right + parentOrigin.x,
          kid->rect.bottom + parentOrigin.y};
}

// Areas that do not touch the clip take no slot in the fixed array, so the clip must be final for
// the window before this is called.
void Exclude(Surface* s, const Rect& r) {
  if (s->exclusionCount < kMaxClipExclusions && !Empty(Intersect(r, s->clip)))
    s->exclusions[s->exclusionCount++] = r;
}

}  // namespace

// Clip: the window's client area and each ancestor's, less its visible
// children and the visible siblings that lie above it or above an ancestor.
void InitWindowSurface(Surface* s, WindowRec* rec) {
  WindowRec* top = TopLevelOf(rec);
  s->bitmap = &top->backing;
  Point topOrigin = ClientOrigin(top), o = ClientOrigin(rec);
  // Surfaces draw into the top-level window's backing, so the origin is the offset between the two
  // client areas: a client at (110,120) in a top-level one at (100,100) gives (10,20).
  s->originX = o.x - topOrigin.x;
  s->originY = o.y - topOrigin.y;
  s->clip = {0, 0, top->backing.width, top->backing.height};
  for (WindowRec* w = rec; w && w != top; w = w->parent) {
    Point wo = ClientOrigin(w);
    Rect r{wo.x - topOrigin.x, wo.y - topOrigin.y, 0, 0};
    r.right = r.left + (w->rect.right - w->rect.left);
    r.bottom = r.top + (w->rect.bottom - w->rect.top);
    s->clip = Intersect(s->clip, r);
  }
  s->exclusionCount = 0;
  // An empty clip makes every drawing call on a hidden window do nothing, so callers need no check
  // of their own.
  if (!RecVisible(rec)) {
    s->clip = {0, 0, 0, 0};
    return;
  }
  for (WindowRec* kid : rec->children)
    if (kid->child && kid->visible) Exclude(s, ChildArea(kid, {s->originX, s->originY}));
  // Climbing to the top-level window also catches windows that cover an ancestor, and so this one,
  // although they are not its own siblings.
  for (WindowRec* w = rec; w && w != top; w = w->parent) {
    Point po = ClientOrigin(w->parent);
    for (WindowRec* sibling : w->parent->children)
      if (sibling != w && sibling->child && sibling->visible && LiesAbove(sibling, w))
        Exclude(s, ChildArea(sibling, {po.x - topOrigin.x, po.y - topOrigin.y}));
  }
}

// Takes r in bitmap coordinates; FillRect is the entry point for client coordinates.
void FillSpanRect(Surface* s, Rect r, Color color) {
  if (!s->bitmap) return;
  r = Intersect(r, s->clip);
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint32_t* row = s->bitmap->pixels.data() + size_t(y) * s->bitmap->width;
    ForSpans(s, y, r.left, r.right, [&](int32_t a, int32_t b) { std::fill(row + a, row + b, color); });
  }
}

void EraseBackground(WindowRec* rec, Surface* surface) {
  Brush* brush = rec->cls->cls.background;
  if (surface && brush) FillRect(surface, GetClientRect(rec->handle), brush);
}

// When nothing is invalid the caller still gets a surface, but its clip is empty and drawing on it
// has no effect. The surface is handed back through EndPaint, which deletes the one stored in
// info.
Surface* BeginPaint(Window window, PaintInfo* info) {
  WindowRec* rec = FindRec(window);
  if (!rec) {
    if (info) *info = {nullptr, {0, 0, 0, 0}, false};
    return nullptr;
  }
  Surface* s = NewWindowSurface(rec);
  Rect paint = rec->invalid ? rec->invalidRect : Rect{0, 0, 0, 0};
  bool erase = rec->invalid && rec->erase;
  // The flags are read first and cleared before the erase message goes out, so an area its handler
  // marks invalid is not wiped here.
  rec->invalid = rec->erase = false;
  rec->paints++;
  // Painting is limited to the area that was invalid.
  s->clip = Intersect(s->clip, ToBitmap(s, paint));
  if (erase) SendMessage(window, WM_ERASEBKGND, reinterpret_cast<WParam>(s), 0);
  if (info) *info = {s, paint, erase};
  return s;
}

void EndPaint(Window, PaintInfo* info) {
  if (!info || !info->surface) return;
  delete info->surface;
  // Cleared so that a second EndPaint with the same info does not delete the surface twice.
  info->surface = nullptr;
}

// The caller owns the new surface and gives it back with ReleaseSurface. Unlike BeginPaint, this
// leaves the invalid area pending and does not limit the clip to it.
Surface* GetSurface(Window window) {
  if (!window) {
    if (g_desktop.pixels.empty()) {
      g_desktop.width = kScreenWidth;
      g_desktop.height = kScreenHeight;
      g_desktop.pixels.assign(size_t(kScreenWidth) * kScreenHeight, 0);
    }
    auto* s = new Surface;
    DefaultSelections(s);
    s->bitmap = &g_desktop;
    ClipToBitmap(s);
    return s;
  }
  WindowRec* rec = FindRec(window);
  return rec ? NewWindowSurface(rec) : nullptr;
}

// Memory surfaces are ignored here and belong to DeleteSurface, which in turn ignores all others.
void ReleaseSurface(Window, Surface* surface) {
  if (surface && !surface->memory) delete surface;
}

const Bitmap* DesktopBitmap() { return g_desktop.pixels.empty() ? nullptr : &g_desktop; }
// Desktop surfaces must be released before this: their clip still covers the full screen, while
// the pixels behind it are gone.
void ResetDesktop() { g_desktop.pixels.clear(); }

// --- memory surfaces -------------------------------------------------

Surface* CreateCompatibleSurface(Surface*) {
  auto* s = new Surface;
  DefaultSelections(s);
  s->memory = true;
  // A 1x1 bitmap owned by the surface, so that bitmap is never null and the first SelectBitmap has
  // something to return.
  s->initial = new Bitmap{1, 1, std::vector<uint32_t>(1, 0), 1, true};
  s->bitmap = s->initial;
  ClipToBitmap(s);
  return s;
}

void DeleteSurface(Surface* surface) {
  if (!surface || !surface->memory) return;
  // Comes before the deletes because the selected bitmap may be the initial one. A bitmap the
  // caller selected only loses its count and is not freed.
  if (surface->bitmap) surface->bitmap->selections--;
  delete surface->initial;
  delete surface;
}

Bitmap* SelectBitmap(Surface* surface, Bitmap* bitmap) {
  if (!surface || !surface->memory || !bitmap) return nullptr;
  Bitmap* old = surface->bitmap;
  // Counting down before up leaves the total unchanged when the same bitmap is selected again. The
  // returned bitmap may be the surface's initial one, which callers must not delete.
  old->selections--;
  bitmap->selections++;
  surface->bitmap = bitmap;
  ClipToBitmap(surface);
  return old;
}

Bitmap* GetSelectedBitmap(Surface* surface) { return surface ? surface->bitmap : nullptr; }

// --- selection ------------------------------------------------------------------

Brush* SelectBrush(Surface* surface, Brush* brush) {
  if (!surface || !brush) return nullptr;
  Brush* old = surface->brush;
  surface->brush = brush;
  return old;
}

Pen* SelectPen(Surface* surface, Pen* pen) {
  if (!surface || !pen) return nullptr;
  Pen* old = surface->pen;
  surface->pen = pen;
  return old;
}

// --- shapes -------------------------------------------------------------------------

void FillRect(Surface* surface, const Rect& rect, Brush* brush) {
  if (!surface || !brush || brush->null) return;
  FillSpanRect(surface, ToBitmap(surface, rect), brush->color);
}

// Line omits its end point, so the last point of the chain is not drawn; Polygon has no such gap
// because its outline returns to the start.
void Polyline(Surface* surface, const Point* points, int count) {
  if (!surface || !points || !HasPen(surface)) return;
  for (int i = 0; i + 1 < count; ++i)
    Line(surface, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
}

void Polygon(Surface* surface, const Point* points, int count) {
  if (!surface || !points || count < 2) return;
  if (surface->brush && !surface->brush->null) {
    static std::vector<double> crossings;  // reused: the GUI thread alone paints
    int32_t top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < count; ++i) {
      top = std::min(top, points[i].y);
      bottom = std::max(bottom, points[i].y);
    }
    // Limiting the rows to the clip keeps a huge polygon cheap and every row inside the bitmap.
    // The outline is drawn after the fill, so the pen lies on top.
    top = std::max(top, surface->clip.top - surface->originY);
    bottom = std::min(bottom, surface->clip.bottom - surface->originY);
    for (int32_t y = top; y < bottom; ++y) FillPolygonRow(surface, points, count, y, crossings);
  }
  if (!HasPen(surface)) return;
  for (int i = 0; i < count; ++i) {
    const Point& a = points[i];
    const Point& b = points[(i + 1) % count];
    Line(surface, a.x, a.y, b.x, b.y);
  }
}

// Clearing the top byte keeps a pixel stored here distinct from the 0xFFFFFFFF that GetPixel
// returns for failure.
void SetPixel(Surface* surface, int32_t x, int32_t y, Color color) {
  if (surface && surface->bitmap)
    Plot(surface, int64_t(x) + surface->originX, int64_t(y) + surface->originY, color & 0xFFFFFF);
}

// Positions that are clipped or covered by an exclusion, such as a child window, also give
// 0xFFFFFFFF.
Color GetPixel(Surface* surface, int32_t x, int32_t y) {
  if (!surface || !surface->bitmap) return 0xFFFFFFFF;
  int64_t bx = int64_t(x) + surface->originX, by = int64_t(y) + surface->originY;
  if (!Visible(surface, bx, by)) return 0xFFFFFFFF;
  return surface->bitmap->pixels[size_t(by) * surface->bitmap->width + size_t(bx)];
}

void BitBlt(Surface* dst, int32_t x, int32_t y, int32_t w, int32_t h, Surface* src, int32_t sx, int32_t sy) {
  if (!dst || !src || !dst->bitmap || !src->bitmap || w <= 0 || h <= 0) return;
  const Bitmap* from = src->bitmap;
  // Source pixels outside the source surface are not copied.
  Rect srcArea = Intersect(src->clip, {0, 0, from->width, from->height});
  // dx and dy turn a destination bitmap position into a source one. With sx 10, x 30 and zero
  // origins, dx is -20: column 30 reads column 10, and a source area of [0, 50) limits the target
  // to [20, 70).
  int64_t dx = int64_t(sx) + src->originX - (int64_t(x) + dst->originX);
  int64_t dy = int64_t(sy) + src->originY - (int64_t(y) + dst->originY);
  Rect target = ToBitmap(dst, {x, y, Shift(x, w), Shift(y, h)});
  target = Intersect(target, {Clamp32(srcArea.left - dx), Clamp32(srcArea.top - dy),
                              Clamp32(srcArea.right - dx), Clamp32(srcArea.bottom - dy)});
  target = Intersect(target, dst->clip);
  if (Empty(target)) return;
  static std::vector<uint32_t> copy;  // the source, when it is the destination's own bitmap
  const uint32_t* pixels = from->pixels.data();
  // Bitmaps are compared, not surfaces, since two windows under one top-level window share its
  // backing. Without the copy, an overlapping move downwards would read rows it had already
  // overwritten.
  if (from == dst->bitmap) {
    copy = from->pixels;
    pixels = copy.data();
  }
  for (int32_t ty = target.top; ty < target.bottom; ++ty) {
    uint32_t* row = dst->bitmap->pixels.data() + size_t(ty) * dst->bitmap->width;
    const uint32_t* srow = pixels + size_t(ty + dy) * from->width;
    ForSpans(dst, ty, target.left, target.right,
             [&](int32_t a, int32_t b) { std::copy(srow + (a + dx), srow + (b + dx), row + a); });
  }
}

// --- icons -------------------------------------------------------------------

void DrawIcon(Surface* surface, int32_t x, int32_t y, Icon* icon) {
  if (!surface || !icon || !surface->bitmap) return;
  for (int32_t j = 0; j < icon->height; ++j)
    for (int32_t i = 0; i < icon->width; ++i) {
      uint32_t p = icon->pixels[size_t(j) * icon->width + i];
      // The top byte acts as a mask, not a blend: zero leaves the destination as it is, and
      // anything else draws the pixel at full strength.
      if (p >> 24)
        Plot(surface, int64_t(x) + i + surface->originX, int64_t(y) + j + surface->originY, p & 0xFFFFFF);
    }
}
