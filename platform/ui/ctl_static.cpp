// Static controls: wrapped left-aligned text, or an icon or bitmap, with an
// optional border. They take no input.
#include "platform/ui/controls.h"
#include "platform/core/core.h"
#include "platform/ui/ctl_internal.h"

namespace {

// What a static keeps between messages. SetImage leaves at most one of icon and bitmap set, and
// the text is not here but with the window.
struct StaticData {
  // Copied once on WM_CREATE; painting goes by this copy.
  uint32_t style = 0;
  Icon* icon = nullptr;  // shown, not owned
  // Like the icon, it stays the caller's and must outlive its display here.
  Bitmap* bitmap = nullptr;
  Font* font = nullptr;
};

PerWindow<StaticData> g_statics;

StaticData* DataOf(Window window) { return g_statics.Find(window); }

// A bitmap can only be copied from a surface it is selected into, hence the temporary one. The old
// bitmap is selected back before that surface is deleted, so that the caller's bitmap is no longer
// tied to it.
void DrawBitmap(Surface* s, Bitmap* bitmap, int x, int y) {
  Surface* memory = CreateCompatibleSurface(s);
  Bitmap* old = SelectBitmap(memory, bitmap);
  Size size = GetBitmapSize(bitmap);
  BitBlt(s, x, y, size.cx, size.cy, memory, 0, 0);
  SelectBitmap(memory, old);
  DeleteSurface(memory);
}

void DrawImage(Surface* s, const Rect& c, const StaticData& d) {
  Size size{0, 0};
  if (d.icon) size = {d.icon->width, d.icon->height};
  if (d.bitmap) size = GetBitmapSize(d.bitmap);
  // Centred both ways. An image larger than the control gets a negative start, so its middle
  // shows: 32 pixels in a width of 20 start at -6.
  int x = (c.right - c.left - size.cx) / 2, y = (c.bottom - c.top - size.cy) / 2;
  if (d.icon) DrawIcon(s, x, y, d.icon);
  if (d.bitmap) DrawBitmap(s, d.bitmap, x, y);
}

void Paint(Window window, Surface* s, const StaticData& d) {
  Rect c = GetClientRect(window);
  // Comes first because AskColors also sets the text colour and font on the surface, which the
  // border and the text below rely on.
  FillRect(s, c, AskColors(window, s, WM_CTLCOLORSTATIC, d.font));
  bool image = IsImageStatic(d.style);
  if (image) DrawImage(s, c, d);
  if (d.style & WS_BORDER) FrameColor(s, c, TextColorOf(s));  // over an image that fills it
  if (image) return;
  std::u16string text = WindowTextOf(window);
  SetBkMode(s, TRANSPARENT);
  // Without SS_NOPREFIX an ampersand marks the next letter for underlining instead of being drawn.
  uint32_t format = DT_LEFT | DT_WORDBREAK | ((d.style & SS_NOPREFIX) ? uint32_t(DT_NOPREFIX) : 0u);
  DrawText(s, text.c_str(), int(text.size()), c, format);
}

void OnPaint(Window window) {
  PaintInfo info;
  Surface* s = BeginPaint(window, &info);
  if (StaticData* d = DataOf(window); s && d) Paint(window, s, *d);
  EndPaint(window, &info);
}

// Returns the image shown before.
LResult SetImage(Window window, WParam type, LParam image) {
  StaticData* d = DataOf(window);
  if (!d) return 0;
  // Read before either field is overwritten. The caller gets the old image back and can release
  // it; 0 means there was none.
  LResult previous = d->icon ? reinterpret_cast<LResult>(d->icon) : reinterpret_cast<LResult>(d->bitmap);
  // Setting one kind clears the other, and a type that is neither clears both.
  d->icon = type == IMAGE_ICON ? reinterpret_cast<Icon*>(image) : nullptr;
  d->bitmap = type == IMAGE_BITMAP ? reinterpret_cast<Bitmap*>(image) : nullptr;
  InvalidateRect(window, nullptr, false);
  return previous;
}

}  // namespace

LResult StaticProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_CREATE:
      // The entry is made here and dropped on WM_DESTROY; messages outside that span find no data
      // and do nothing with it.
      g_statics.Create(window)->style = reinterpret_cast<const CreateInfo*>(lParam)->style;
      return 0;
    case WM_DESTROY: g_statics.Erase(window); return 0;
    case WM_PAINT: OnPaint(window); return 0;
    case STM_SETIMAGE: return SetImage(window, wParam, lParam);
    case WM_SETFONT:
      if (StaticData* d = DataOf(window)) d->font = reinterpret_cast<Font*>(wParam);
      return 0;
    case WM_SETTEXT:
      // Painting reads the window's text afresh, so marking the area is enough; DefWindowProc
      // stores the new text.
      InvalidateRect(window, nullptr, false);
      return DefWindowProc(window, message, wParam, lParam);
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}
