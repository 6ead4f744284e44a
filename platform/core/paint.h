// Drawing: surfaces, bitmaps, brushes, pens, fonts, icons and text.
//
// Conventions: a filled rectangle covers left..right-1 and top..bottom-1; a
// line segment leaves out its end point, so a closed polyline draws each corner
// once; lines are Bresenham steps from the start point, and a pen wider than
// one pixel draws a width by width square centred on each step. Everything
// clips to its surface.
//
// Polygon: first the fill with the selected brush by the alternate (even-odd)
// rule, sampled at pixel centres: on row y every edge whose span of y holds
// y + 0.5 (top end included, bottom end excluded; horizontal edges never) is
// crossed at x = x0 + (y + 0.5 - y0) * (x1 - x0) / (y1 - y0); the crossings are
// sorted and each pair [xa, xb) fills the pixels whose centre x + 0.5 lies in
// it, that is x = ceil(xa - 0.5) .. ceil(xb - 0.5) - 1. Then the outline: the
// closed polyline through the points with the selected pen (PS_NULL: none).
// So a level strip (x0, y+1), (x0, y-1), (x1, y-1), (x1, y+1) covers rows y-1
// to y+1 and columns x0 to x1: the fill rows y-1 and y, the outline all round.
//
// A window's paint surface has its origin at the window's client origin and
// clips to its visible client area, less its visible children; BeginPaint
// also limits it to the invalid area.
#pragma once
#include <string>
#include <vector>
#include "platform/core/types.h"

struct PaintInfo {
  Surface* surface;
  Rect paint;  // the invalid area, client coordinates
  bool erase;  // the background was erased by the class brush
};

Surface* BeginPaint(Window window, PaintInfo* info);
void EndPaint(Window window, PaintInfo* info);
// A surface onto the window outside of painting (for compatible surfaces).
Surface* GetSurface(Window window);  // nullptr: the whole screen
void ReleaseSurface(Window window, Surface* surface);

// Memory surfaces start with a 1 by 1 bitmap selected.
Surface* CreateCompatibleSurface(Surface* surface);
void DeleteSurface(Surface* surface);

Bitmap* CreateCompatibleBitmap(Surface* surface, int32_t width, int32_t height);  // black
Bitmap* LoadBitmap(int resourceId);  // from the program's resources
void DeleteBitmap(Bitmap* bitmap);
Size GetBitmapSize(Bitmap* bitmap);
// Pixels of a bitmap, row-major 0x00RRGGBB (for tests and front ends).
const uint32_t* GetBitmapPixels(Bitmap* bitmap);

// Selection returns what was selected before.
Bitmap* SelectBitmap(Surface* surface, Bitmap* bitmap);
Brush* SelectBrush(Surface* surface, Brush* brush);
Pen* SelectPen(Surface* surface, Pen* pen);
Font* SelectFont(Surface* surface, Font* font);
Bitmap* GetSelectedBitmap(Surface* surface);

Brush* CreateSolidBrush(Color color);
void DeleteBrush(Brush* brush);
Color GetBrushColor(Brush* brush);
enum class StockBrush { Black, White, Null };
Brush* GetStockBrush(StockBrush which);

enum : int { PS_SOLID = 0, PS_NULL = 5 };
Pen* CreatePen(int style, int width, Color color);
void DeletePen(Pen* pen);

enum : int { FW_NORMAL = 400, FW_BOLD = 700 };
struct FontDesc {
  int32_t height;  // cell height in pixels
  int32_t width;   // average character width in pixels, 0 for the face's own
  int32_t weight;
  char16_t faceName[32];
};
Font* GetSystemFont();  // the stock system font
FontDesc GetFontDesc(Font* font);
Font* CreateFontIndirect(const FontDesc& desc);
void DeleteFont(Font* font);

void FillRect(Surface* surface, const Rect& rect, Brush* brush);
void Polyline(Surface* surface, const Point* points, int count);
void Polygon(Surface* surface, const Point* points, int count);
void SetPixel(Surface* surface, int32_t x, int32_t y, Color color);
Color GetPixel(Surface* surface, int32_t x, int32_t y);  // 0xFFFFFFFF outside
// Plain source copy of w by h pixels from (sx, sy) of src to (x, y) of dst.
void BitBlt(Surface* dst, int32_t x, int32_t y, int32_t w, int32_t h, Surface* src, int32_t sx, int32_t sy);

// Icons: 16 by 16 (or the given size) with transparent pixels.
Icon* LoadIcon(int resourceId, int32_t width, int32_t height);
void DestroyIcon(Icon* icon);
void DrawIcon(Surface* surface, int32_t x, int32_t y, Icon* icon);

// Text.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
Color SetTextColor(Surface* surface, Color color);
Color SetBkColor(Surface* surface, Color color);
int SetBkMode(Surface* surface, int mode);
void TextOut(Surface* surface, int32_t x, int32_t y, const char16_t* text, int length);
Size MeasureText(Surface* surface, const char16_t* text, int length);
enum : uint32_t {
  DT_LEFT = 0x0,
  DT_CENTER = 0x1,
  DT_RIGHT = 0x2,
  DT_VCENTER = 0x4,
  DT_SINGLELINE = 0x20,
  DT_WORDBREAK = 0x10,
  DT_NOPREFIX = 0x800,
};
void DrawText(Surface* surface, const char16_t* text, int length, const Rect& rect, uint32_t format);
// The lines DT_WORDBREAK draws, in the surface's font (nullptr: the system
// font), within width pixels: [start, end) of the text. A line break ('\n')
// always ends a line; otherwise a line is the longest run of whole words that
// fits, at least one word, and the one space it broke at belongs to no line,
// so every other character has its place (an edit box's caret relies on it).
struct TextLine {
  int start, end;
};
std::vector<TextLine> WrapText(Surface* surface, const std::u16string& text, int width);
