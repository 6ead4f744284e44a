// Drop-down menus of the menu bar: they open above the bar button, run their
// own loop, and close on a choice, on Escape or on a tap elsewhere, which
// does nothing else.
#include <algorithm>
#include "platform/core/core.h"
#include "platform/ui/ctl_internal.h"
#include "platform/core/frontend.h"
#include "platform/core/resources.h"

namespace {

constexpr int kItemHeight = 20;
constexpr int kSeparatorHeight = 7;
constexpr int kItemPad = 8;
constexpr int kMinMenuWidth = 80;
// Thickness of the border. LayOut keeps the items this far inside the menu on all four sides, so
// the fill of a hot item never paints over the frame.
constexpr int kFrame = 1;

// State of one open menu. It lives on TrackMenu's stack, and the window reaches it through its
// data pointer, set on WM_CREATE and cleared on WM_DESTROY. The handlers end the loop by setting
// modal.done rather than by destroying the window.
struct MenuData {
  ModalRecord modal{ModalKind::Menu};
  const MenuPopupResource* popup;
  // Runs parallel to popup->items, separators included, so one index serves both.
  std::vector<Rect> items;  // client coordinates, one per item
  // Index of the item under the pointer, or -1; a separator is never hot.
  int hot = -1;
  // Stays 0 unless an item is released on, which is how Escape and an outside tap come to return
  // 0.
  uint16_t chosen = 0;
};

// Points into the stack frame of a running TrackMenu, so it must be put back before that call
// returns.
MenuData* g_openMenu = nullptr;  // the menu whose items the state shows

MenuData* DataOf(Window menu) { return static_cast<MenuData*>(GetWindowData(menu)); }

bool IsSeparator(const MenuItemResource& item) { return item.text == nullptr; }

// The width is known only after the last text is measured, so the right edges are filled in by a
// second pass. An item, a separator and an item start at y 1, 21 and 28 and end at 48, which makes
// the menu 49 high. A widest text of 70 pixels gives a width of 86; shorter ones stop at the
// minimum of 80.
Size LayOut(MenuData* d) {
  int width = kMinMenuWidth, y = kFrame;
  for (int i = 0; i < d->popup->itemCount; ++i) {
    const MenuItemResource& item = d->popup->items[i];
    int height = IsSeparator(item) ? kSeparatorHeight : kItemHeight;
    if (!IsSeparator(item)) width = std::max(width, MeasureText(nullptr, item.text, -1).cx + 2 * kItemPad);
    d->items.push_back({kFrame, y, 0, y + height});
    y += height;
  }
  for (Rect& r : d->items) r.right = width - kFrame;
  return {width, y + kFrame};
}

void Paint(Window menu, Surface* s, const MenuData& d) {
  Rect c = GetClientRect(menu);
  FillColor(s, c, kControlFace);
  FrameColor(s, c, kControlFrame);
  SetBkMode(s, TRANSPARENT);
  for (size_t i = 0; i < d.items.size(); ++i) {
    const MenuItemResource& item = d.popup->items[i];
    const Rect& r = d.items[i];
    if (IsSeparator(item)) {
      // For a separator from 21 to 28 the line is the single pixel row 24.
      int y = (r.top + r.bottom) / 2;
      FillColor(s, {r.left + 2, y, r.right - 2, y + 1}, kControlFrame);
      continue;
    }
    bool hot = int(i) == d.hot;
    if (hot) FillColor(s, r, kControlText);
    SetTextColor(s, hot ? kControlFace : kControlText);
    DrawText(s, item.text, -1, {r.left + kItemPad, r.top, r.right, r.bottom},
             DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
}

void OnPaint(Window menu) {
  PaintInfo info;
  Surface* s = BeginPaint(menu, &info);
  // Without a surface or data only the drawing is skipped; BeginPaint and EndPaint stay paired.
  if (MenuData* d = DataOf(menu); s && d) Paint(menu, s, *d);
  EndPaint(menu, &info);
}

// Separators, the frame and points outside the menu all give -1.
int ItemAt(const MenuData& d, int x, int y) {
  for (size_t i = 0; i < d.items.size(); ++i)
    if (Inside(d.items[i], x, y) && !IsSeparator(d.popup->items[i])) return int(i);
  return -1;
}

void OnPointer(Window menu, uint32_t message, LParam point) {
  MenuData* d = DataOf(menu);
  if (!d) return;
  // The item is looked up afresh for the press, the moves and the release alike. What counts is
  // the item under the release, not the one first pressed, so a finger can slide to another item
  // before letting go.
  int hot = ItemAt(*d, PointX(point), PointY(point));
  if (hot != d->hot) {
    d->hot = hot;
    InvalidateRect(menu, nullptr, false);
  }
  // A release on a separator or the frame chooses nothing and leaves the menu open.
  if (message == WM_LBUTTONUP && hot >= 0) {
    d->chosen = d->popup->items[hot].command;
    d->modal.done = true;
  }
}

// A tap outside the menu only closes it, as menus do: the press and the rest
// of its drag are used up, so the window below neither selects nor moves.
bool FilterMenu(ModalRecord* record, const Message& m) {
  // Tested before dispatch and without regard to the message's window, so Escape works wherever
  // the key was headed.
  if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
    record->done = true;
    return true;
  }
  // Presses on the menu itself must go on to MenuProc, which tracks the item.
  if (m.message != WM_LBUTTONDOWN || m.window == record->window) return false;
  record->done = true;
  DropRestOfDrag();
  return true;
}

}  // namespace

LResult MenuProc(Window menu, uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_CREATE: SetWindowData(menu, reinterpret_cast<const CreateInfo*>(lParam)->createParam); return 0;
    case WM_DESTROY: SetWindowData(menu, nullptr); return 0;
    case WM_PAINT: OnPaint(menu); return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: OnPointer(menu, message, lParam); return 0;
    default: return DefWindowProc(menu, message, wParam, lParam);
  }
}

uint16_t TrackMenu(Window bar, const MenuPopupResource* popup, const Rect& button) {
  // A menu with nothing to show is never opened and answers like one that was cancelled.
  if (!popup || popup->itemCount <= 0 || !popup->items) return 0;
  MenuData d;
  d.popup = popup;
  d.modal.filter = FilterMenu;
  d.modal.focusBefore = GetFocus();
  Size size = LayOut(&d);
  // The inner max keeps the upper bound from falling below 0 for a menu wider than the screen,
  // since std::clamp needs ordered bounds.
  int left = std::clamp(int(button.left), 0, std::max(0, kScreenWidth - size.cx));
  // The menu's bottom edge meets the button's top: a height of 49 over a button at 300 starts at
  // 251. A menu too tall for that starts right below the top bar instead.
  int top = std::max(int(kTopBarHeight), int(button.top) - size.cy);
  d.modal.window = CreateWindowEx(WS_EX_TOPMOST, kMenuClass, u"", WS_POPUP | WS_VISIBLE, left, top, size.cx,
                                  size.cy, bar, 0, &d);
  if (!d.modal.window) return 0;
  MenuData* outer = g_openMenu;
  g_openMenu = &d;
  // With no owner nothing is disabled; FilterMenu is what keeps outside presses from their
  // windows.
  RunModal(&d.modal, nullptr);
  g_openMenu = outer;
  return d.chosen;
}

void DescribeMenu(nlohmann::json& state) {
  // The key is present even when no menu is open, with null as its value.
  state["menu"] = nullptr;
  if (!g_openMenu || !IsWindow(g_openMenu->modal.window)) return;
  Point o = ClientToScreen(g_openMenu->modal.window, {0, 0});
  nlohmann::json items = nlohmann::json::array();
  for (size_t i = 0; i < g_openMenu->items.size(); ++i) {
    const MenuItemResource& item = g_openMenu->popup->items[i];
    const Rect& r = g_openMenu->items[i];
    // Separators are listed too, with an empty text and command 0, so positions in the list match
    // the resource. The rectangles are moved from client to screen coordinates.
    items.push_back({{"text", item.text ? ToUtf8(item.text) : ""},
                     {"command", item.text ? item.command : 0},
                     {"rect", {r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y}}});
  }
  state["menu"] = items;
}
