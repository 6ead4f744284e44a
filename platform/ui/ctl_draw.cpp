// Drawing and notification helpers shared by the controls.
#include "platform/ui/ctl_internal.h"

// Helpers with which controls ask for colours, fill and frame rectangles, notify their parent and
// read window text. AskColors puts default colours, mode and font on the surface before it sends
// the colour message, so the parent's settings win, and it falls back to the white stock brush. A
// control that wants the resulting ink calls TextColorOf afterwards.
Brush* AskColors(Window control, Surface* surface, uint32_t colorMessage, Font* ownFont) {
  SetTextColor(surface, kControlText);
  SetBkColor(surface, kControlFace);
  SetBkMode(surface, OPAQUE);
  SelectFont(surface, ownFont ? ownFont : GetSystemFont());
  Window parent = GetParent(control);
  LResult answer =
      parent ? SendMessage(parent, colorMessage, reinterpret_cast<WParam>(surface), WindowParam(control)) : 0;
  Brush* brush = reinterpret_cast<Brush*>(answer);
  return brush ? brush : GetStockBrush(StockBrush::White);
}

void FillColor(Surface* surface, const Rect& rect, Color color) {
  Brush* brush = CreateSolidBrush(color);
  FillRect(surface, rect, brush);
  DeleteBrush(brush);
}

// The frame lies inside the rectangle, whose right and bottom are exclusive: a width of 10 from 0
// puts the right edge in column 9.
void FrameColor(Surface* surface, const Rect& r, Color color) {
  if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
  FillColor(surface, {r.left, r.top, r.right, r.top + 1}, color);
  FillColor(surface, {r.left, r.bottom - 1, r.right, r.bottom}, color);
  FillColor(surface, {r.left, r.top, r.left + 1, r.bottom}, color);
  FillColor(surface, {r.right - 1, r.top, r.right, r.bottom}, color);
}

Color TextColorOf(Surface* surface) {
  // Setting a colour returns the previous one, so a dummy is set to learn it and then undone.
  Color previous = SetTextColor(surface, 0);
  SetTextColor(surface, previous);
  return previous;
}

Color BrushColorOr(Brush* brush, Color fallback) { return brush ? GetBrushColor(brush) : fallback; }

void NotifyParent(Window control, uint16_t code) {
  Window parent = GetParent(control);
  if (!parent) return;
  SendMessage(parent, WM_COMMAND, MakeWParam(uint16_t(GetDlgCtrlID(control)), code), WindowParam(control));
}

std::u16string WindowTextOf(Window window) {
  int length = int(SendMessage(window, WM_GETTEXTLENGTH, 0, 0));
  // The extra unit is room for the terminator; the resize below cuts it off again.
  std::u16string text(size_t(length) + 1, u'\0');
  int copied = GetWindowText(window, text.data(), length + 1);
  text.resize(size_t(copied));
  return text;
}

bool Inside(const Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
