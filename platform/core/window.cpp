// Window classes, the window table, geometry, text, focus and capture.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <unordered_map>
#include "platform/core/core.h"
#include "platform/core/frontend.h"

namespace {

// Keeps the table of windows and runs their life cycle, stacking, focus and capture.
// CreateWindowEx builds a record, places and registers it, then sends WM_CREATE; DestroyRec undoes
// this, children first. The handle map, creation list and z-order point to the same records, so
// Register and Unlink must keep them in step. Window procedures run inside these calls and may
// destroy windows, so code that still needs a record after sending a message looks its handle up
// again.
constexpr int32_t kDefaultLeft = 0;
constexpr int32_t kDefaultTop = kTopBarHeight;
constexpr int kMaxCaption = 100;  // the top bar shows 99 units at most

// Held by pointer so that a ClassRec stays put when the vector grows: window records keep its
// address. ResetWindows leaves the classes registered.
std::vector<std::unique_ptr<ClassRec>> g_classes;
// Does not own the records: NewRec allocates them, and DestroyRec or ResetWindows deletes them.
std::unordered_map<uintptr_t, WindowRec*> g_byHandle;
std::vector<WindowRec*> g_windows;  // creation order
std::vector<WindowRec*> g_zorder;   // top-level, back to front
// Survives ResetWindows, so a handle from before a reset cannot name a later window.
uintptr_t g_nextHandle = 0;
Window g_focus = nullptr;
Window g_capture = nullptr;
Window g_mainWindow = nullptr;
bool g_mainWindowSeen = false;  // since InitPlatform
Window (*g_remoteFind)(const char16_t*, const char16_t*) = nullptr;
bool (*g_remoteRaise)(Window) = nullptr;
// RaiseMainWindow runs on the single-instance listener's thread.
std::atomic<void (*)()> g_raiseHook{nullptr};

const ClassRec* FindClass(const char16_t* name) {
  if (!name) return nullptr;
  for (auto& c : g_classes)
    if (c->name == name) return c.get();
  return nullptr;
}

bool Matches(const std::u16string& value, const char16_t* wanted) { return !wanted || value == wanted; }

bool Topmost(const WindowRec* rec) { return rec->exStyle & WS_EX_TOPMOST; }

// New and raised top-level windows go to the top of their layer.
void PlaceOnTop(WindowRec* rec) {
  // Taking the record out first prevents a duplicate entry, and the insert position is computed
  // afterwards because erasing invalidates iterators. With A, B and topmost T from back to front,
  // raising A gives B, A, T.
  auto it = std::find(g_zorder.begin(), g_zorder.end(), rec);
  if (it != g_zorder.end()) g_zorder.erase(it);
  auto pos = g_zorder.end();
  if (!Topmost(rec))
    pos = std::find_if(g_zorder.begin(), g_zorder.end(), [](WindowRec* w) { return Topmost(w); });
  g_zorder.insert(pos, rec);
}

// What a child covered shows again: the parent's area and the siblings below it.
void InvalidateParentArea(WindowRec* rec) {
  if (!rec->child || !rec->parent) return;
  InvalidateRect(rec->parent->handle, &rec->rect, true);
  for (WindowRec* s : rec->parent->children) {
    // Siblings above the window were not covered by it, so they need no repaint.
    if (s == rec || !s->child || !s->visible || !LiesAbove(rec, s)) continue;
    // Both rectangles are relative to the parent; subtracting the sibling's origin gives its
    // client coordinates. A window at (10, 10)-(50, 50) over a sibling at (30, 20) yields (-20,
    // -10)-(20, 30).
    Rect r{rec->rect.left - s->rect.left, rec->rect.top - s->rect.top, rec->rect.right - s->rect.left,
           rec->rect.bottom - s->rect.top};
    InvalidateRect(s->handle, &r, true);
  }
}

void ResizeBacking(WindowRec* rec) {
  // Child windows get no pixels of their own here.
  if (rec->child) return;
  // Clamping keeps a negative extent from turning into a huge size_t in the allocation below.
  int32_t w = std::max(0, rec->rect.right - rec->rect.left);
  int32_t h = std::max(0, rec->rect.bottom - rec->rect.top);
  rec->backing.width = w;
  rec->backing.height = h;
  // This wipes the old contents too, so the window has to be repainted after each call.
  rec->backing.pixels.assign(size_t(w) * size_t(h), 0);
}

void Unlink(WindowRec* rec) {
  // Owned windows are in the parent's list as well, so the test is on the parent and not on the
  // child flag.
  if (rec->parent) {
    auto& siblings = rec->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), rec), siblings.end());
  }
  g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), rec), g_windows.end());
  g_zorder.erase(std::remove(g_zorder.begin(), g_zorder.end(), rec), g_zorder.end());
  g_byHandle.erase(uintptr_t(rec->handle));
}

// Focus leaves a dying window for the foreground window, as activation moves on.
void LeaveFocusAndCapture(Window handle) {
  // Capture and focus change silently here: no WM_CAPTURECHANGED, WM_KILLFOCUS or WM_SETFOCUS is
  // sent.
  if (g_capture == handle) g_capture = nullptr;
  if (g_mainWindow == handle) g_mainWindow = nullptr;
  if (g_focus == handle) {
    g_focus = nullptr;
    Window next = ForegroundRec();
    if (next != handle) g_focus = next;
  }
}

void DestroyRec(WindowRec* rec) {
  // Set before any message goes out, so a DestroyWindow call from the WM_DESTROY handler returns
  // at once, and FindWindow and ForegroundRec skip this window.
  rec->destroying = true;
  // A copy, because each child removes itself from the parent's list in Unlink. The list also
  // holds owned windows, which therefore go with their owner.
  std::vector<WindowRec*> kids = rec->children;
  for (WindowRec* kid : kids)
    if (FindRec(kid->handle) && !kid->destroying) DestroyRec(kid);
  // Sent while the handle still resolves, so the procedure can still query its window.
  SendMessage(rec->handle, WM_DESTROY, 0, 0);
  // Must come before Unlink, since LiesAbove ranks the window by its place in the parent's list.
  if (rec->visible) InvalidateParentArea(rec);
  ForgetWindowTimers(rec->handle);
  Unlink(rec);
  LeaveFocusAndCapture(rec->handle);
  delete rec;
}

void ShowTopLevel(WindowRec* rec) {
  if (rec->child) return;
  // Topmost windows are neither restacked nor given the focus when shown.
  if (!Topmost(rec)) {
    PlaceOnTop(rec);
    // Focus stays where it is if it is already on this window or one of its descendants.
    if (!g_focus || TopLevelOf(FindRec(g_focus)) != rec) g_focus = rec->handle;
  }
}

WindowRec* NewRec(const ClassRec* cls, const char16_t* text, uint32_t style, uint32_t exStyle,
                  WindowRec* parent, int id) {
  auto* rec = new WindowRec;
  // The first handle is 2, so no window gets the null handle.
  g_nextHandle += 2;  // even handles: the lowest bit is free for the "with owned windows" form
  rec->handle = reinterpret_cast<Window>(g_nextHandle);
  rec->cls = cls;
  rec->parent = parent;
  // A parent without WS_CHILD makes an owned window: it has a parent, yet its rectangle is in
  // screen coordinates and it takes part in the z-order.
  rec->child = (style & WS_CHILD) && parent;
  rec->text = text ? text : u"";
  rec->style = style;
  rec->exStyle = exStyle;
  rec->id = id;
  rec->enabled = !(style & WS_DISABLED);
  return rec;
}

void PlaceRec(WindowRec* rec, int32_t x, int32_t y, int32_t cx, int32_t cy) {
  if (!rec->child) {
    // A default x decides for both coordinates, and y is then ignored. The position must be
    // settled before the size, which is computed from it.
    if (x == kUseDefault) x = kDefaultLeft, y = kDefaultTop;
    // The window reaches to the screen's bottom right corner: on the 240 by 320 screen, x = 10 and
    // y = 40 give 230 by 280.
    if (cx == kUseDefault) cx = kScreenWidth - x, cy = kScreenHeight - y;
  } else {
    if (x == kUseDefault) x = 0, y = 0;
    if (cx == kUseDefault) cx = 0, cy = 0;
  }
  rec->rect = {x, y, x + cx, y + cy};
}

void Register(WindowRec* rec) {
  // From here on FindRec resolves the handle. The rectangle must already be set, as ResizeBacking
  // takes its size from it.
  g_byHandle[uintptr_t(rec->handle)] = rec;
  g_windows.push_back(rec);
  if (rec->parent) rec->parent->children.push_back(rec);
  if (!rec->child) {
    // Goes to the very end whatever its layer; ShowTopLevel moves an ordinary window below the
    // topmost ones when it is shown.
    g_zorder.push_back(rec);
    // Once the main window is destroyed, the next ordinary top-level window to be created takes
    // its place.
    if (!g_mainWindow && !Topmost(rec)) g_mainWindow = rec->handle, g_mainWindowSeen = true;
  }
  ResizeBacking(rec);
}

}  // namespace

// --- internal ---------------------------------------------------------------

WindowRec* FindRec(Window window) {
  auto it = g_byHandle.find(uintptr_t(window));
  return it == g_byHandle.end() ? nullptr : it->second;
}
// This is the live list: creating or destroying a window while iterating over it invalidates the
// iterators.
const std::vector<WindowRec*>& AllWindows() { return g_windows; }
const std::vector<WindowRec*>& ZOrder() { return g_zorder; }

// Among siblings, WS_EX_TOPMOST ones lie above the others, and within each
// layer later ones above earlier ones.
bool LiesAbove(const WindowRec* a, const WindowRec* b) {
  // Both windows must have the same parent, and it must not be null. A window does not lie above
  // itself.
  if (Topmost(a) != Topmost(b)) return Topmost(a);
  const auto& kids = a->parent->children;
  return std::find(kids.begin(), kids.end(), a) > std::find(kids.begin(), kids.end(), b);
}

std::vector<WindowRec*> ChildrenTopFirst(const WindowRec* parent) {
  std::vector<WindowRec*> kids;
  for (auto it = parent->children.rbegin(); it != parent->children.rend(); ++it)
    if ((*it)->child) kids.push_back(*it);
  // The stable partition keeps the reversed order within each layer. Children A, T, B, U with T
  // and U topmost come out as U, T, B, A.
  std::stable_partition(kids.begin(), kids.end(), Topmost);
  return kids;
}

WindowRec* TopLevelOf(WindowRec* rec) {
  while (rec && rec->child) rec = rec->parent;
  return rec;
}

// Adds up the offsets to the top-level window, whose rectangle is already on the screen: a child
// at (10, 20) in a window at (0, 26) starts at (10, 46). An owned window's parent is not added.
Point ClientOrigin(const WindowRec* rec) {
  Point p{0, 0};
  for (; rec; rec = rec->child ? rec->parent : nullptr) {
    p.x += rec->rect.left;
    p.y += rec->rect.top;
    if (!rec->child) break;
  }
  return p;
}

// A child shows only if its whole chain up to the top-level window does. Null yields true, so
// callers check for it first.
bool RecVisible(const WindowRec* rec) {
  for (; rec; rec = rec->child ? rec->parent : nullptr)
    if (!rec->visible) return false;
  return true;
}

// Unlike IsWindowEnabled, this also takes disabled ancestors into account.
bool RecEnabled(const WindowRec* rec) {
  for (; rec; rec = rec->child ? rec->parent : nullptr)
    if (!rec->enabled) return false;
  return true;
}

Window ForegroundRec() {
  // Searched from the front; the focus plays no part in the choice.
  for (auto it = g_zorder.rbegin(); it != g_zorder.rend(); ++it)
    if ((*it)->visible && !Topmost(*it) && !(*it)->destroying) return (*it)->handle;
  return nullptr;
}

std::u16string TopBarCaption() {
  // Zeroed, so the caption is empty when there is no foreground window.
  char16_t caption[kMaxCaption] = {};
  if (Window fg = ForegroundRec()) GetWindowText(fg, caption, kMaxCaption);
  return caption;
}

void ResetWindows() {
  // Frees the records directly, without WM_DESTROY, so no window procedure runs.
  for (WindowRec* rec : g_windows) delete rec;
  g_windows.clear();
  g_zorder.clear();
  g_byHandle.clear();
  g_focus = g_capture = g_mainWindow = nullptr;
  g_mainWindowSeen = false;
  g_remoteFind = nullptr;
  g_remoteRaise = nullptr;
  g_raiseHook = nullptr;
}

// --- classes ----------------------------------------------------------------

bool RegisterWindowClass(const WindowClass& cls) {
  if (!cls.name || !cls.proc || FindClass(cls.name)) return false;
  auto rec = std::make_unique<ClassRec>();
  rec->cls = cls;
  rec->name = cls.name;
  // Points the name at the record's own copy, so the caller's string need not outlive the call.
  rec->cls.name = rec->name.c_str();
  g_classes.push_back(std::move(rec));
  return true;
}

bool IsClassRegistered(const char16_t* name) { return FindClass(name) != nullptr; }

// --- life cycle -------------------------------------------------------------

Window CreateWindowEx(uint32_t exStyle, const char16_t* className, const char16_t* text, uint32_t style,
                      int32_t x, int32_t y, int32_t cx, int32_t cy, Window parent, int id,
                      void* createParam) {
  const ClassRec* cls = FindClass(className);
  WindowRec* parentRec = FindRec(parent);
  // Only a WS_CHILD window requires a live parent; otherwise an unknown parent counts as none.
  if (!cls || ((style & WS_CHILD) && !parentRec)) return nullptr;
  WindowRec* rec = NewRec(cls, text, style, exStyle, parentRec, id);
  PlaceRec(rec, x, y, cx, cy);
  Register(rec);
  Window handle = rec->handle;
  // Lives on the stack, so the procedure must copy whatever it wants to keep beyond WM_CREATE.
  CreateInfo info{createParam,
                  parent,
                  id,
                  rec->rect.left,
                  rec->rect.top,
                  rec->rect.right - rec->rect.left,
                  rec->rect.bottom - rec->rect.top,
                  style,
                  exStyle,
                  rec->text.c_str(),
                  cls->name.c_str()};
  // The window is registered by now, so the procedure can use its handle and create children. A
  // refused window still gets WM_DESTROY.
  if (SendMessage(handle, WM_CREATE, 0, reinterpret_cast<LParam>(&info)) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  if (!FindRec(handle)) return nullptr;  // it destroyed itself while being created
  if (style & WS_VISIBLE) ShowWindow(handle, true);
  return handle;
}

void DestroyWindow(Window window) {
  WindowRec* rec = FindRec(window);
  if (rec && !rec->destroying) DestroyRec(rec);
}

bool IsWindow(Window window) { return FindRec(window) != nullptr; }

Window FindWindow(const char16_t* className, const char16_t* title) {
  // The first match in creation order wins, hidden windows included. The remote lookup is tried
  // only when nothing here matches.
  for (WindowRec* rec : g_windows)
    if (!rec->child && !rec->destroying && Matches(rec->cls->name, className) && Matches(rec->text, title))
      return rec->handle;
  return g_remoteFind ? g_remoteFind(className, title) : nullptr;
}

void SetForegroundWindow(Window window) {
  WindowRec* rec = TopLevelOf(FindRec(window));
  if (!rec) {
    // A handle unknown here may come from the remote lookup, so it is passed on to the remote
    // side.
    if (g_remoteRaise && window) g_remoteRaise(window);
    return;
  }
  PlaceOnTop(rec);
  std::vector<WindowRec*> owned = rec->children;  // owned windows stay above their owner
  for (WindowRec* w : owned)
    if (!w->child) PlaceOnTop(w);
}

Window GetForegroundWindow() { return ForegroundRec(); }

void ShowWindow(Window window, bool show) {
  WindowRec* rec = FindRec(window);
  if (!rec || rec->visible == show) return;
  // Set before the message, so the procedure already sees the new state.
  rec->visible = show;
  SendMessage(window, WM_SHOWWINDOW, show, 0);
  if (FindRec(window) != rec) return;  // it went away while being told
  if (show) {
    ShowTopLevel(rec);
    InvalidateRect(window, nullptr, true);
  } else {
    InvalidateParentArea(rec);
    if (g_focus == window) g_focus = nullptr;
  }
}

bool IsWindowVisible(Window window) {
  WindowRec* rec = FindRec(window);
  return rec && RecVisible(rec);
}

void EnableWindow(Window window, bool enable) {
  WindowRec* rec = FindRec(window);
  if (!rec || rec->enabled == enable) return;
  rec->enabled = enable;
  SendMessage(window, WM_ENABLE, enable, 0);
}

bool IsWindowEnabled(Window window) {
  WindowRec* rec = FindRec(window);
  return rec && rec->enabled;
}

void MoveWindow(Window window, int32_t x, int32_t y, int32_t cx, int32_t cy) {
  WindowRec* rec = FindRec(window);
  if (!rec) return;
  // The old area has to be invalidated before the rectangle changes.
  if (rec->visible) InvalidateParentArea(rec);
  bool resized = cx != rec->rect.right - rec->rect.left || cy != rec->rect.bottom - rec->rect.top;
  rec->rect = {x, y, x + cx, y + cy};
  // Skipped for a pure move, because it would clear the pixels.
  if (resized) ResizeBacking(rec);
  // The handlers may destroy the window, so from here on only the handle is used and not the
  // record.
  SendMessage(window, WM_MOVE, 0, MakePointParam(x, y));
  if (resized) SendMessage(window, WM_SIZE, 0, MakeLParam(uint16_t(cx), uint16_t(cy)));
  InvalidateRect(window, nullptr, true);
}

// --- focus and capture -----------------------------------------------------------

Window SetFocus(Window window) {
  Window previous = g_focus;
  // An unknown handle leaves the focus alone, while null clears it.
  if (window && !FindRec(window)) return previous;
  if (window == previous) return previous;
  g_focus = window;
  if (previous && FindRec(previous)) SendMessage(previous, WM_KILLFOCUS, WParam(window), 0);
  // The WM_KILLFOCUS handler may have moved the focus or destroyed this window; then WM_SETFOCUS
  // is not sent.
  if (window && g_focus == window) SendMessage(window, WM_SETFOCUS, WParam(previous), 0);
  return previous;
}

Window GetFocus() { return g_focus; }

Window SetCapture(Window window) {
  Window previous = g_capture;
  // Null or an unknown handle leaves the capture as it is; ReleaseCapture clears it.
  if (FindRec(window)) g_capture = window;
  return previous;
}

void ReleaseCapture() {
  Window previous = g_capture;
  // Cleared before the message, so a nested ReleaseCapture in the handler finds nothing to
  // release.
  g_capture = nullptr;
  if (previous && FindRec(previous)) SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
}

Window GetCapture() { return g_capture; }

// Unlike ReleaseCapture, this sends no WM_CAPTURECHANGED.
void EndDragCapture() { g_capture = nullptr; }

// --- front-end side ----------------------------------------------------------------

void SetMainWindow(Window window) {
  g_mainWindow = window;
  // Passing null clears the main window but not the record that there was one.
  g_mainWindowSeen = g_mainWindowSeen || window;
}
bool MainWindowCreated() { return g_mainWindowSeen; }
Window GetMainWindow() { return g_mainWindow; }

void SetRemoteWindowHooks(Window (*find)(const char16_t*, const char16_t*), bool (*raise)(Window)) {
  g_remoteFind = find;
  g_remoteRaise = raise;
}

void RaiseMainWindow() {
  // Loaded once, so a hook cleared by another thread between the test and the call cannot lead to
  // a null call.
  if (auto raise = g_raiseHook.load()) raise();
}

void SetRaiseHook(void (*raise)()) { g_raiseHook = raise; }
