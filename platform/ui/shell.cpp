// The menu bar: text buttons from its resource with their drop-down menus,
// and toolbar buttons with images added in batches.
#include "platform/ui/shell.h"

#include <algorithm>
#include "platform/ui/controls.h"
#include "platform/core/core.h"
#include "platform/ui/ctl_internal.h"
#include "platform/core/frontend.h"
#include "platform/core/resources.h"
#include "platform/ui/std_images.h"

namespace {

// Builds menu bars from resources, lays out and paints their buttons, and turns taps into
// WM_COMMAND for the bar's owner. A bar's state is filled on the creator's stack, moved into
// g_barData during WM_CREATE and erased on WM_DESTROY, so code that can run other windows'
// procedures has to look it up again afterwards. Button rectangles come from Layout, which must
// follow each change to the buttons; painting, hit testing and the state description all read
// them. g_bars separately keeps the handles in creation order, for hiding the bars and for finding
// the newest one.
constexpr int kBarTop = kScreenHeight - kMenuBarHeight;
constexpr int kMaxBarButtons = 32;
// Counts over all batches of one bar, standard images included.
constexpr int kMaxBarImages = 64;
constexpr int kMaxImageSide = 64;  // larger toolbar images are refused
constexpr int kTextPad = 6;        // each side of a text button's caption
constexpr int kImageButtonWidth = 24;
constexpr int kSeparatorWidth = 8;

struct BarButton {
  ToolbarButton button;
  std::u16string text;                       // text buttons only
  const MenuPopupResource* popup = nullptr;  // drop-down buttons only
  Rect rect{};                               // client coordinates
};

// pressed and dropped are indexes into buttons, with -1 for none. Buttons are only appended, so an
// index stays valid as long as the bar lives.
struct BarData {
  // Receives the commands. While it is disabled, OnPointer ignores the bar's input.
  Window owner = nullptr;
  std::vector<Icon> images;
  std::vector<BarButton> buttons;
  int pressed = -1;  // the button under a press that is still down
  bool over = false;
  int dropped = -1;  // the button whose drop-down menu is open
};

std::vector<Window> g_bars;  // creation order; dead handles are skipped
PerWindow<BarData> g_barData;

BarData* DataOf(Window bar) { return g_barData.Find(bar); }

// A bar without its menu, or with more buttons than it holds, is refused.
bool ReadDefinition(const MenuBarResource* def, BarData* bar) {
  if (!def || def->buttonCount < 0 || def->buttonCount > kMaxBarButtons) return false;
  const MenuResource* menu = FindMenuResource(def->menuId);
  if (!menu || (def->buttonCount > 0 && !def->buttons)) return false;
  for (int32_t i = 0; i < def->buttonCount; ++i) {
    const MenuBarButtonResource& r = def->buttons[i];
    BarButton b;
    b.button = {r.image, r.command, r.state, r.style};
    // Only these buttons get a caption. A missing string leaves the text empty, and Layout then
    // gives the button the width of an image button.
    if (r.image == I_IMAGENONE) {
      const char16_t* text = FindString(r.captionId);
      b.text = text ? text : u"";
    }
    // A submenu index outside the menu leaves popup null, so the button acts as a plain command
    // button. The pointer refers to the menu resource itself, not to a copy.
    if ((r.style & TBSTYLE_DROPDOWN) && r.subMenu >= 0 && r.subMenu < menu->popupCount)
      b.popup = &menu->popups[r.subMenu];
    bar->buttons.push_back(b);
  }
  return true;
}

// Places the buttons from left to right without gaps. An image button, a separator and a caption
// 30 pixels wide get x 0 to 24, 24 to 32 and 32 to 74. The rectangles start at y 1, below the
// frame line that OnPaint draws in row 0.
void Layout(BarData* d) {
  int x = 0;
  for (BarButton& b : d->buttons) {
    int width = kImageButtonWidth;
    if (b.button.style & TBSTYLE_SEP)
      width = kSeparatorWidth;
    else if (!b.text.empty())
      width = MeasureText(nullptr, b.text.c_str(), int(b.text.size())).cx + 2 * kTextPad;
    b.rect = {x, 1, x + width, kMenuBarHeight};
    x += width;
  }
}

void PaintButton(Surface* s, BarData& d, size_t i) {
  const BarButton& b = d.buttons[i];
  // A pressed button turns normal again while the pointer is off it, which shows that a release
  // there does nothing. A button with an open menu stays inverted throughout.
  bool inverted = (int(i) == d.pressed && d.over) || int(i) == d.dropped;
  Color ink = inverted ? kControlFace : kControlText;
  if (inverted) FillColor(s, b.rect, kControlText);
  if (b.button.style & TBSTYLE_SEP) {
    // A one-pixel line in the middle: a separator from 24 to 32 gets it at x 28.
    int x = (b.rect.left + b.rect.right) / 2;
    FillColor(s, {x, b.rect.top + 4, x + 1, b.rect.bottom - 4}, kControlFrame);
  } else if (!b.text.empty()) {
    SetTextColor(s, ink);
    DrawText(s, b.text.c_str(), int(b.text.size()), b.rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  } else if (b.button.image >= 0 && size_t(b.button.image) < d.images.size()) {
    Icon& icon = d.images[size_t(b.button.image)];
    // Centres the icon: a 16 by 16 icon in a button from 0 to 24 and 1 to 26 is drawn at x 4, y 5.
    DrawIcon(s, (b.rect.left + b.rect.right - icon.width) / 2, (b.rect.top + b.rect.bottom - icon.height) / 2,
             &icon);
  }
}

void OnPaint(Window bar) {
  PaintInfo info;
  Surface* s = BeginPaint(bar, &info);
  BarData* d = DataOf(bar);
  if (s && d) {
    Rect c = GetClientRect(bar);
    FillColor(s, c, kControlFace);
    FillColor(s, {c.left, c.top, c.right, c.top + 1}, kControlFrame);
    SetBkMode(s, TRANSPARENT);
    for (size_t i = 0; i < d->buttons.size(); ++i) PaintButton(s, *d, i);
  }
  EndPaint(bar, &info);
}

// Separators and disabled buttons count as a miss, so they can be neither pressed nor opened.
int HitButton(const BarData& d, int x, int y) {
  for (size_t i = 0; i < d.buttons.size(); ++i) {
    const ToolbarButton& b = d.buttons[i].button;
    if (Inside(d.buttons[i].rect, x, y) && !(b.style & TBSTYLE_SEP) && (b.state & TBSTATE_ENABLED))
      return int(i);
  }
  return -1;
}

void SetPressed(Window bar, BarData* d, int pressed, bool over) {
  d->pressed = pressed;
  d->over = over;
  InvalidateRect(bar, nullptr, false);
}

// The release of the tap that opened it comes while the menu runs and is not
// a press on the button any more.
void OpenDropDown(Window bar, BarData* d, int i) {
  d->dropped = i;
  InvalidateRect(bar, nullptr, false);
  Rect r = d->buttons[size_t(i)].rect;
  Point origin = ClientToScreen(bar, {0, 0});
  // Copied now because the bar may be destroyed while its menu runs, and the owner is still needed
  // for the command.
  Window owner = d->owner;
  uint16_t command =
      TrackMenu(bar, d->buttons[size_t(i)].popup,
                {r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y});
  // Looked up again, since the old pointer is stale if the bar went away in TrackMenu.
  if ((d = DataOf(bar))) {
    d->dropped = -1;
    InvalidateRect(bar, nullptr, false);
  }
  // Command 0 means that nothing was chosen. Sent last, because the owner's handler may destroy
  // the bar.
  if (command) SendMessage(owner, WM_COMMAND, MakeWParam(command, 0), 0);
}

// While the bar's owner is disabled (a modal box is open) the bar takes no taps.
void OnPointer(Window bar, uint32_t message, LParam point) {
  BarData* d = DataOf(bar);
  if (!d || !IsWindowEnabled(d->owner)) return;
  int x = PointX(point), y = PointY(point);
  if (message == WM_LBUTTONDOWN) {
    int i = HitButton(*d, x, y);
    // A menu opens on the press, while a plain button waits for the release.
    if (i >= 0 && d->buttons[size_t(i)].popup) return OpenDropDown(bar, d, i);
    if (i >= 0) SetPressed(bar, d, i, true);
    return;
  }
  // Ignores moves and releases that do not follow a press on a plain button, such as the one left
  // over from opening a menu.
  if (d->pressed < 0) return;
  bool over = Inside(d->buttons[size_t(d->pressed)].rect, x, y);
  if (message == WM_MOUSEMOVE) {
    // Repaints only when the pointer crosses the button's edge, not on each move.
    if (over != d->over) SetPressed(bar, d, d->pressed, over);
    return;
  }
  // Read before SetPressed resets the index to -1.
  uint16_t command = uint16_t(d->buttons[size_t(d->pressed)].button.command);
  SetPressed(bar, d, -1, false);
  if (over) SendMessage(d->owner, WM_COMMAND, MakeWParam(command, 0), 0);  // last: may end the bar
}

LResult AddButtons(Window bar, WParam count, LParam records) {
  BarData* d = DataOf(bar);
  auto* buttons = reinterpret_cast<const ToolbarButton*>(records);
  // The whole batch is refused if it does not fit: with 30 buttons present, adding 3 fails. The
  // subtraction cannot wrap, because ReadDefinition and this check both keep the count at 32 or
  // less.
  if (!d || !buttons || count > size_t(kMaxBarButtons) - d->buttons.size()) return 0;
  for (size_t i = 0; i < count; ++i) {
    // Buttons added this way have neither caption nor popup, so even one with the drop-down style
    // sends its command on release.
    BarButton b;
    b.button = buttons[i];
    d->buttons.push_back(b);
  }
  Layout(d);
  InvalidateRect(bar, nullptr, false);
  return 1;
}

// Cuts one image out of a strip whose rows are stride pixels long. Parts beyond the source stay 0:
// in a strip 40 wide, the third 16-pixel image starts at 32, gets 8 columns and leaves the other 8
// empty.
void AddImage(BarData* d, const uint32_t* pixels, int stride, int x0, int width, int height, int rows) {
  Icon icon{width, height, std::vector<uint32_t>(size_t(width) * size_t(height), 0)};
  for (int y = 0; y < std::min(height, rows); ++y)
    for (int x = 0; x < width && x0 + x < stride; ++x)
      icon.pixels[size_t(y) * width + x] = pixels[size_t(y) * stride + x0 + x];
  d->images.push_back(std::move(icon));
}

}  // namespace

LResult MenuBarProc(Window bar, uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    // The creator's data is moved, not copied, and must not be used after CreateWindowEx. Before
    // this message DataOf finds nothing for the bar.
    case WM_CREATE:
      *g_barData.Create(bar) =
          std::move(*static_cast<BarData*>(reinterpret_cast<const CreateInfo*>(lParam)->createParam));
      return 0;
    case WM_DESTROY: g_barData.Erase(bar); return 0;
    case WM_PAINT: OnPaint(bar); return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: OnPointer(bar, message, lParam); return 0;
    case TB_ADDBUTTONS: return AddButtons(bar, wParam, lParam);
    default: return DefWindowProc(bar, message, wParam, lParam);
  }
}

bool ShellCreateMenuBar(MenuBarInfo* info) {
  // The size has to match exactly, so a caller built with another layout of the structure is
  // turned away.
  if (!info || info->size != sizeof(MenuBarInfo) || !IsWindow(info->parent)) return false;
  RegisterControlClasses();
  BarData d;
  d.owner = info->parent;
  if (!ReadDefinition(FindMenuBarResource(info->toolbarId), &d)) return false;
  Layout(&d);
  Window bar = CreateWindowEx(WS_EX_TOPMOST, kMenuBarClass, u"", WS_POPUP | WS_VISIBLE, 0, kBarTop,
                              kScreenWidth, kMenuBarHeight, info->parent, 0, &d);
  if (!bar) return false;
  info->menuBar = bar;
  // Dead handles are dropped only here; the other loops over the list skip them.
  g_bars.erase(std::remove_if(g_bars.begin(), g_bars.end(), [](Window w) { return !IsWindow(w); }),
               g_bars.end());
  g_bars.push_back(bar);
  return true;
}

int CommandBarAddBitmap(Window bar, int resourceId, int imageCount, int imageWidth, int imageHeight) {
  BarData* d = DataOf(bar);
  if (!d || imageWidth <= 0 || imageHeight <= 0 || imageWidth > kMaxImageSide || imageHeight > kMaxImageSide)
    return -1;
  int first = int(d->images.size());
  // The standard batch is added whole and ignores imageCount and the requested size. With 49
  // images present it just fits, with 50 it is refused.
  if (resourceId == kStdSmallColorBitmaps) {
    if (first + kStdSmallImageCount > kMaxBarImages) return -1;
    for (int i = 0; i < kStdSmallImageCount; ++i)
      AddImage(d, StdSmallImage(i), kStdSmallImageSize, 0, kStdSmallImageSize, kStdSmallImageSize,
               kStdSmallImageSize);
  } else {
    const ImageResource* res = FindBitmapResource(resourceId);
    if (!res || !res->pixels || res->width <= 0 || res->height <= 0) return -1;
    // Without a count, as many images as fit across are taken: 80 pixels at width 16 give 5. A
    // strip narrower than one image still gives 1.
    int count = imageCount > 0 ? imageCount : std::max(1, res->width / imageWidth);
    // Written as a subtraction so that a huge imageCount cannot overflow the sum.
    if (count > kMaxBarImages - first) return -1;
    for (int i = 0; i < count; ++i)
      AddImage(d, res->pixels, res->width, i * imageWidth, imageWidth, imageHeight, res->height);
  }
  InvalidateRect(bar, nullptr, false);
  return first;
}

// Returns only the bars it hid itself, so a caller that shows them again does not reveal bars that
// were hidden before.
std::vector<Window> HideMenuBars() {
  std::vector<Window> hidden;
  for (Window bar : g_bars)
    if (IsWindow(bar) && IsWindowVisible(bar)) {
      ShowWindow(bar, false);
      hidden.push_back(bar);
    }
  return hidden;
}

void DescribeMenuBar(nlohmann::json& state) {
  state["menubar"] = nullptr;
  // Goes from the newest bar back and describes the first one still alive, even if it is hidden.
  // With none alive the entry stays null.
  for (auto it = g_bars.rbegin(); it != g_bars.rend(); ++it) {
    BarData* d = DataOf(*it);
    if (!d) continue;
    nlohmann::json buttons = nlohmann::json::array();
    // Button rectangles are relative to the bar, so its origin is added to report screen
    // coordinates.
    Point o = ClientToScreen(*it, {0, 0});
    for (const BarButton& b : d->buttons) {
      nlohmann::json entry = {
          {"command", b.button.command},
          {"image", b.button.image},
          {"rect", {b.rect.left + o.x, b.rect.top + o.y, b.rect.right + o.x, b.rect.bottom + o.y}}};
      if (!b.text.empty()) entry["text"] = ToUtf8(b.text);
      buttons.push_back(entry);
    }
    state["menubar"] = buttons;
    return;
  }
}
