// The screen: composition of the top-level windows and the top bar, input
// injection with hit testing, screenshots, and the front end's start-up.
#include <algorithm>
#include <cstdio>
#include "platform/core/clock.h"
#include "platform/core/core.h"
#include "platform/core/frontend.h"
#include "platform/core/png.h"

namespace {

// Builds the screen picture from back to front (desktop, windows in z order, top bar) and turns
// injected pointer and key input into posted messages. A press decides who owns the drag: the top
// bar, a captured window or nobody. Two flags and the capture carry that choice through the moves
// up to the release, which clears them. Window input is only queued here and is handled when the
// message loop runs.
constexpr Color kDesktopColor = Rgb(0, 0, 0);
constexpr Color kBarColor = Rgb(0, 0, 128);
constexpr Color kBarTextColor = Rgb(255, 255, 255);
constexpr int32_t kBarTextLeft = 4;

Bitmap g_screen;
TopBarPaintHook g_barPaint = nullptr;
TopBarPointerHook g_barPointer = nullptr;
bool g_barDrag = false;      // the current drag began in the top bar
bool g_droppedDrag = false;  // the current drag began on nothing that takes input

// Clips to the target and shifts the source to match: a 10 pixel wide source at x = -3 gets left 0
// and right 7, so its columns 3 to 9 land in columns 0 to 6.
void Blit(Bitmap& to, const Bitmap& from, int32_t x, int32_t y) {
  int32_t left = std::max(0, x), right = std::min(to.width, x + from.width);
  int32_t top = std::max(0, y), bottom = std::min(to.height, y + from.height);
  for (int32_t row = top; row < bottom; ++row)
    std::copy(from.pixels.begin() + size_t(row - y) * from.width + (left - x),
              from.pixels.begin() + size_t(row - y) * from.width + (right - x),
              to.pixels.begin() + size_t(row) * to.width + left);
}

bool Contains(const WindowRec* rec, int x, int y) {
  Point o = ClientOrigin(rec);
  return x >= o.x && y >= o.y && x < o.x + rec->rect.right - rec->rect.left &&
         y < o.y + rec->rect.bottom - rec->rect.top;
}

// The deepest visible window under a screen point: the topmost sibling wins.
WindowRec* HitChild(WindowRec* rec, int x, int y) {
  // Enabled state is not looked at here: a disabled child is still the hit, and the press is then
  // dropped rather than passed to its parent.
  for (WindowRec* kid : ChildrenTopFirst(rec))
    if (kid->visible && Contains(kid, x, y)) return HitChild(kid, x, y);
  return rec;
}

WindowRec* HitTest(int x, int y) {
  const auto& z = ZOrder();
  // ComposeScreen draws this list front to back of the container, so the last entry is topmost and
  // the search runs in reverse.
  for (auto it = z.rbegin(); it != z.rend(); ++it)
    if ((*it)->visible && !(*it)->destroying && Contains(*it, x, y)) return HitChild(*it, x, y);
  return nullptr;
}

void PostPointer(Window target, uint32_t message, int x, int y) {
  Point c = ScreenToClient(target, {x, y});
  PostMessage(target, message, 0, MakePointParam(c.x, c.y));
}

void PointerPress(int x, int y) {
  // Clears what an earlier drag may have left behind if its release never arrived.
  g_barDrag = g_droppedDrag = false;
  if (y < kTopBarHeight) {
    g_barDrag = true;
    if (g_barPointer) g_barPointer(WM_LBUTTONDOWN, x, y);
    return;
  }
  WindowRec* target = HitTest(x, y);
  if (!target || !RecEnabled(target)) {
    g_droppedDrag = true;  // a disabled owner under a modal box takes no input
    return;
  }
  // Later moves and the release go to this window even when the pointer leaves it, so their client
  // coordinates can be negative or beyond its size.
  SetCapture(target->handle);
  PostPointer(target->handle, WM_LBUTTONDOWN, x, y);
}

void PointerFollow(uint32_t message, int x, int y) {
  if (g_barDrag) {
    if (g_barPointer) g_barPointer(message, x, y);
  } else if (!g_droppedDrag) {
    Window target = GetCapture();
    // Without a capture, as when the pointer moves with no press, the window under the point gets
    // the message if it is enabled.
    if (!target) {
      WindowRec* hit = HitTest(x, y);
      target = hit && RecEnabled(hit) ? hit->handle : nullptr;
    }
    if (target) PostPointer(target, message, x, y);
  }
  // Cleared only after routing, so the release itself still reaches whoever owned the drag.
  if (message == WM_LBUTTONUP) {
    g_barDrag = g_droppedDrag = false;
    EndDragCapture();
  }
}

void DrawTopBar(Bitmap* screen) {
  Surface bar;
  bar.bitmap = screen;
  bar.clip = {0, 0, kScreenWidth, kTopBarHeight};
  bar.font = DefaultFont();
  bar.textColor = kBarTextColor;
  bar.bkMode = TRANSPARENT;
  FillSpanRect(&bar, bar.clip, kBarColor);
  std::u16string caption = TopBarCaption();
  Size size = MeasureText(&bar, caption.c_str(), -1);
  TextOut(&bar, kBarTextLeft, (kTopBarHeight - size.cy) / 2, caption.c_str(), -1);
  // The hook runs last and so paints over the caption. The surface lives on this stack frame, so
  // the hook must not keep the pointer.
  if (g_barPaint) g_barPaint(&bar);
}

}  // namespace

void ResetTopBar() {
  g_barPaint = nullptr;
  g_barPointer = nullptr;
  g_barDrag = g_droppedDrag = false;
}

// Drops the top bar, wake and idle hooks, so a front end has to install its hooks after this call.
void InitPlatform(ClockKind clock) {
  ResetWindows();
  ResetQueue();
  ResetTopBar();
  ResetDesktop();
  ResetClock(clock == ClockKind::Virtual);
}

void ShutdownPlatform() {
  ResetWindows();
  ResetQueue();
  ResetTopBar();
}

// The result points into g_screen and is overwritten by the next call; callers that need to keep a
// picture must copy it.
const uint32_t* ComposeScreen() {
  g_screen.width = kScreenWidth;
  g_screen.height = kScreenHeight;
  if (const Bitmap* desktop = DesktopBitmap())
    g_screen.pixels = desktop->pixels;
  else
    g_screen.pixels.assign(size_t(kScreenWidth) * kScreenHeight, kDesktopColor);
  for (WindowRec* rec : ZOrder())
    if (rec->visible && !rec->destroying) Blit(g_screen, rec->backing, rec->rect.left, rec->rect.top);
  DrawTopBar(&g_screen);
  return g_screen.pixels.data();
}

void SetTopBarHooks(TopBarPaintHook paint, TopBarPointerHook pointer) {
  g_barPaint = paint;
  g_barPointer = pointer;
}

void InjectPointer(uint32_t message, int x, int y) {
  if (message == WM_LBUTTONDOWN)
    PointerPress(x, y);
  else if (message == WM_MOUSEMOVE || message == WM_LBUTTONUP)
    PointerFollow(message, x, y);
}

void InjectKey(uint32_t virtualKey, LParam modifiers, char16_t ch) {
  // The target is chosen once, so key down, character and key up go to the same window even if
  // handling the first moves the focus.
  Window target = GetFocus() ? GetFocus() : ForegroundRec();
  if (!target) return;
  PostMessage(target, WM_KEYDOWN, virtualKey, modifiers);
  if (ch) PostMessage(target, WM_CHAR, ch, modifiers);
  PostMessage(target, WM_KEYUP, virtualKey, modifiers);
}

void InjectText(const std::u16string& text) {
  Window target = GetFocus() ? GetFocus() : ForegroundRec();
  if (!target) return;
  // Sends characters without key down or up. Each UTF-16 unit is its own message, so a character
  // outside the basic plane arrives as two.
  for (char16_t c : text) PostMessage(target, WM_CHAR, c, 0);
}

bool SavePng(const std::string& path, const uint32_t* pixels, int width, int height, std::string* error) {
  return WriteWholeFile(
      path,
      [&](std::FILE* file, std::string* reason) {
        if (WritePngStream(file, pixels, width, height)) return true;
        *reason = "PNG encoding failed";
        return false;
      },
      error);
}

bool SaveScreenshot(const std::string& path, std::string* error) {
  return SavePng(path, ComposeScreen(), kScreenWidth, kScreenHeight, error);
}
