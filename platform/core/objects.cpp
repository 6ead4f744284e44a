// Drawing objects: bitmaps, brushes, pens and icons.
#include <algorithm>
#include "platform/core/core.h"
#include "platform/core/resources.h"

namespace {

// Makes and frees the objects that surfaces draw with. Bitmaps and icons own copies of their
// pixels, and bad sizes or missing resources give nullptr. Bitmaps, brushes and pens carry flags
// or counts that their delete functions check before freeing anything.
constexpr int64_t kMaxBitmapPixels = int64_t(1) << 26;  // 256 MiB: far beyond any screen

// Shared static objects: the last field marks them as stock, which makes DeleteBrush and DeletePen
// leave them alone, since they never came from new.
Brush g_blackBrush{Rgb(0, 0, 0), false, true};
Brush g_whiteBrush{Rgb(255, 255, 255), false, true};
Brush g_nullBrush{0, true, true};
Pen g_blackPen{PS_SOLID, 1, Rgb(0, 0, 0), true};

}  // namespace

Pen* DefaultPen() { return &g_blackPen; }

// --- bitmaps ------------------------------------------------------------------

Bitmap* CreateCompatibleBitmap(Surface*, int32_t width, int32_t height) {
  // Widening before the multiplication matters: 65536 by 65536 would overflow 32 bits. 8192 by
  // 8192 is exactly the limit and passes.
  if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxBitmapPixels) return nullptr;
  return new Bitmap{width, height, std::vector<uint32_t>(size_t(width) * size_t(height), 0), 0};
}

Bitmap* LoadBitmap(int resourceId) {
  const ImageResource* res = FindBitmapResource(resourceId);
  if (!res || res->width <= 0 || res->height <= 0) return nullptr;
  auto* b = new Bitmap{res->width, res->height, {}, 0};
  b->pixels.resize(size_t(res->width) * size_t(res->height));
  // The top byte is cleared, leaving 0x00RRGGBB; LoadIcon keeps it.
  for (size_t i = 0; i < b->pixels.size(); ++i) b->pixels[i] = res->pixels[i] & 0xFFFFFF;
  return b;
}

// A refused call is not remembered here: the caller must delete the bitmap again once no surface
// holds it.
void DeleteBitmap(Bitmap* bitmap) {
  // Like the classic interface, a bitmap still selected into a surface stays.
  if (bitmap && bitmap->selections == 0 && !bitmap->surfaceOwned) delete bitmap;
}

Size GetBitmapSize(Bitmap* bitmap) { return bitmap ? Size{bitmap->width, bitmap->height} : Size{0, 0}; }

const uint32_t* GetBitmapPixels(Bitmap* bitmap) { return bitmap ? bitmap->pixels.data() : nullptr; }

// --- brushes and pens ---------------------------------------------------------

Brush* CreateSolidBrush(Color color) { return new Brush{color & 0xFFFFFF, false, false}; }
void DeleteBrush(Brush* brush) {
  if (brush && !brush->stock) delete brush;
}
Color GetBrushColor(Brush* brush) { return brush ? brush->color : 0; }

Brush* GetStockBrush(StockBrush which) {
  switch (which) {
    case StockBrush::Black: return &g_blackBrush;
    case StockBrush::White: return &g_whiteBrush;
    default: return &g_nullBrush;
  }
}

Pen* CreatePen(int style, int width, Color color) {
  // A width of 0 or less becomes 1.
  return new Pen{style, std::max(1, width), color & 0xFFFFFF, false};
}
void DeletePen(Pen* pen) {
  if (pen && !pen->stock) delete pen;
}

// --- icons ---------------------------------------------------------------------------

Icon* LoadIcon(int resourceId, int32_t width, int32_t height) {
  const ImageResource* res = FindIconResource(resourceId, width, height);
  if (!res || res->width <= 0 || res->height <= 0) return nullptr;
  // If either dimension is missing, both come from the resource, so a lone valid width is dropped
  // too.
  if (width <= 0 || height <= 0) width = res->width, height = res->height;
  // Each target pixel takes one source pixel by integer division: from 16 wide to 32, x = 5 reads
  // column 5 * 16 / 32 = 2. Rounding down keeps the index inside the source.
  auto* icon = new Icon{width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
  // Another size of the same picture is scaled to the one asked for.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      icon->pixels[size_t(y) * width + x] =
          res->pixels[size_t(y * res->height / height) * res->width + x * res->width / width];
  return icon;
}

void DestroyIcon(Icon* icon) { delete icon; }
