// Push buttons, default push buttons and automatic radio buttons.
#include <utility>
#include "platform/ui/controls.h"
#include "platform/core/core.h"
#include "platform/ui/ctl_internal.h"

namespace {

// Implements push buttons and automatic radio buttons behind ButtonProc. WM_CREATE adds a
// ButtonData to g_buttons and WM_DESTROY removes it, so the handlers look it up afresh and must
// cope with finding none. OnPointer tracks the press and turns a release over the button into
// BN_CLICKED, while the two painters draw from the same record. Check marks change through
// BM_SETCHECK, whether it comes from a tap, from UncheckGroupOf or from outside.
constexpr uint32_t kKindMask = 0xF;
constexpr int kRadioDiameter = 11;
constexpr int kRadioDot = 2;      // radius of the check mark
constexpr int kLabelGap = 4;      // between the circle and the label
constexpr int kDefaultFrame = 2;  // a default push button has a thicker frame

struct ButtonData {
  uint32_t kind;
  bool checked = false;
  bool pressed = false;  // the pointer went down on it and is still down
  bool over = false;     // ... and is over it now
  // Set by WM_SETFONT and not freed here; while it is null, AskColors selects the system font.
  Font* font = nullptr;
};

PerWindow<ButtonData> g_buttons;

ButtonData* DataOf(Window window) { return g_buttons.Find(window); }

// Other control classes give the low style bits their own meanings, so the class is compared as
// well.
bool IsRadio(const WindowRec* rec) {
  return rec->child && rec->cls->name == kButtonClass && (rec->style & kKindMask) == BS_AUTORADIOBUTTON;
}

// The group runs from the nearest sibling at or before it with WS_GROUP to
// the next one with WS_GROUP (or the last sibling).
void UncheckGroupOf(Window window) {
  WindowRec* self = FindRec(window);
  if (!self || !self->parent) return;
  std::vector<WindowRec*> siblings;
  for (WindowRec* w : self->parent->children)
    if (w->child) siblings.push_back(w);
  size_t at = 0;
  while (at < siblings.size() && siblings[at] != self) ++at;
  // With WS_GROUP on siblings 0 and 3 and this button at 1, start becomes 0 and end 3, so 0 and 2
  // are unchecked. A button that has WS_GROUP itself starts the group.
  size_t start = at;
  while (start > 0 && !(siblings[start]->style & WS_GROUP)) --start;
  size_t end = at + 1;
  while (end < siblings.size() && !(siblings[end]->style & WS_GROUP)) ++end;
  for (size_t i = start; i < end; ++i)
    if (i != at && IsRadio(siblings[i])) SendMessage(siblings[i]->handle, BM_SETCHECK, BST_UNCHECKED, 0);
}

void DrawLabel(Surface* s, Window window, Rect r, uint32_t format) {
  std::u16string text = WindowTextOf(window);
  SetBkMode(s, TRANSPARENT);
  DrawText(s, text.c_str(), int(text.size()), r, format | DT_SINGLELINE | DT_VCENTER);
}

void PaintPush(Window window, Surface* s, const ButtonData& d) {
  Rect r = GetClientRect(window);
  // AskColors comes first because the parent sets the text colour on the surface during that call,
  // and the ink is read from there.
  Color face = BrushColorOr(AskColors(window, s, WM_CTLCOLORBTN, d.font), kControlFace);
  Color ink = TextColorOf(s);
  if (d.pressed && d.over) std::swap(face, ink);
  FillColor(s, r, face);
  int frames = d.kind == BS_DEFPUSHBUTTON ? kDefaultFrame : 1;
  for (int i = 0; i < frames; ++i) FrameColor(s, {r.left + i, r.top + i, r.right - i, r.bottom - i}, ink);
  // DrawLabel uses the surface's text colour, so the ink, swapped or not, has to be put there
  // first.
  SetTextColor(s, ink);
  DrawLabel(s, window, r, DT_CENTER);
}

void PaintRadio(Window window, Surface* s, const ButtonData& d) {
  Rect r = GetClientRect(window);
  FillRect(s, r, AskColors(window, s, WM_CTLCOLORBTN, d.font));
  Color ink = TextColorOf(s);
  int cx = kRadioDiameter / 2, cy = (r.bottom - r.top) / 2;
  // The limit r * (r + 1) lies close to the square of r + 1/2, which rounds the circle in whole
  // numbers. Radius 5 gives outer 30 and inner 20, so the point (5, 0) with 25 is on the ring and
  // (4, 2) with 20 is not.
  const int outer = (kRadioDiameter / 2) * (kRadioDiameter / 2 + 1);
  const int inner = (kRadioDiameter / 2 - 1) * (kRadioDiameter / 2);
  for (int y = -kRadioDiameter / 2; y <= kRadioDiameter / 2; ++y)
    for (int x = -kRadioDiameter / 2; x <= kRadioDiameter / 2; ++x) {
      int d2 = x * x + y * y;
      bool ring = d2 <= outer && d2 > inner;
      bool dot = d.checked && d2 <= kRadioDot * (kRadioDot + 1);
      if (ring || dot) SetPixel(s, cx + x, cy + y, ink);
    }
  DrawLabel(s, window, {kRadioDiameter + kLabelGap, r.top, r.right, r.bottom}, DT_LEFT);
}

// Push buttons lie above the controls beside them, so a neighbour that
// overlaps one can neither paint over it nor take its taps.
LResult OnCreate(Window window, const CreateInfo* info) {
  uint32_t kind = info->style & kKindMask;
  g_buttons.Create(window)->kind = kind;
  if (kind != BS_AUTORADIOBUTTON)
    if (WindowRec* rec = FindRec(window); rec && rec->child) rec->exStyle |= WS_EX_TOPMOST;
  return 0;
}

void OnPaint(Window window) {
  PaintInfo info;
  Surface* s = BeginPaint(window, &info);
  if (ButtonData* d = DataOf(window); s && d) {
    if (d->kind == BS_AUTORADIOBUTTON)
      PaintRadio(window, s, *d);
    else
      PaintPush(window, s, *d);
  }
  // Called even if nothing was drawn, so that each BeginPaint has its EndPaint.
  EndPaint(window, &info);
}

void SetPressed(Window window, ButtonData* d, bool pressed, bool over) {
  // Pointer moves that change nothing stop here and cause no repaint.
  if (d->pressed == pressed && d->over == over) return;
  d->pressed = pressed;
  d->over = over;
  InvalidateRect(window, nullptr, false);
}

void OnPointer(Window window, uint32_t message, LParam lParam) {
  ButtonData* d = DataOf(window);
  if (!d) return;
  bool over = Inside(GetClientRect(window), PointX(lParam), PointY(lParam));
  if (message == WM_LBUTTONDOWN) return SetPressed(window, d, true, over);
  // A move or release without a press on this button is ignored, so a drag that began elsewhere
  // cannot click it.
  if (!d->pressed) return;
  if (message == WM_MOUSEMOVE) return SetPressed(window, d, true, over);
  // The press is cleared before any message goes out, so the parent finds the button released and
  // d is not needed after the notification.
  SetPressed(window, d, false, false);
  if (!over) return;
  if (d->kind == BS_AUTORADIOBUTTON) {
    // This button is left out of the unchecking, so a tap on one that is already checked keeps it
    // checked and still notifies.
    UncheckGroupOf(window);
    SendMessage(window, BM_SETCHECK, BST_CHECKED, 0);
  }
  NotifyParent(window, BN_CLICKED);  // last: the parent may destroy this button
}

// Push buttons ignore the message, and setting the state a radio button already has does not
// repaint it.
LResult OnSetCheck(Window window, WParam state) {
  ButtonData* d = DataOf(window);
  if (!d || d->kind != BS_AUTORADIOBUTTON) return 0;
  bool checked = state == BST_CHECKED;
  if (d->checked != checked) {
    d->checked = checked;
    InvalidateRect(window, nullptr, false);
  }
  return 0;
}

}  // namespace

LResult ButtonProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_CREATE: return OnCreate(window, reinterpret_cast<const CreateInfo*>(lParam));
    case WM_DESTROY: g_buttons.Erase(window); return 0;
    case WM_PAINT: OnPaint(window); return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: OnPointer(window, message, lParam); return 0;
    // Once the capture has gone elsewhere the release may not arrive here, so the press ends
    // without a click.
    case WM_CAPTURECHANGED:
      if (ButtonData* d = DataOf(window)) SetPressed(window, d, false, false);
      return 0;
    case BM_GETCHECK: return DataOf(window) && DataOf(window)->checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK: return OnSetCheck(window, wParam);
    case WM_SETFONT:
      if (ButtonData* d = DataOf(window)) d->font = reinterpret_cast<Font*>(wParam);
      return 0;
    // The label is read from the window at each paint, so a new text needs only a repaint here and
    // DefWindowProc does the rest.
    case WM_SETTEXT:
    case WM_ENABLE:
      InvalidateRect(window, nullptr, false);
      return DefWindowProc(window, message, wParam, lParam);
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}
