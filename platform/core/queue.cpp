// The message queue, dispatch, the default window procedure, repaint and timers.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include "platform/core/clock.h"
#include "platform/core/core.h"
#include "platform/core/frontend.h"

namespace {

// Posted messages may come from another thread: the queue is the one piece of
// state shared with it, always under g_queueLock.
std::mutex g_queueLock;
std::condition_variable g_queueSignal;
std::deque<Message> g_queue;
bool g_quitPending = false;
int g_quitCode = 0;
WakeHook g_wakeHook = nullptr;
IdleHook g_idleHook = nullptr;

struct Timer {
  Window window;
  uint32_t id;
  uint64_t due;
  uint64_t order;  // arming order breaks ties between timers due at once
};
std::vector<Timer> g_timers;
uint64_t g_timerOrder = 0;

// GUI thread only, like everything that reads the queue.
bool g_dropDragRest = false;

// The moves and the release of a drag whose press was used up are dropped,
// also those queued before the press was seen; the next press ends that.
bool DropsPointer(const Message& m) {
  if (m.message == WM_LBUTTONDOWN) g_dropDragRest = false;
  if (!g_dropDragRest || (m.message != WM_MOUSEMOVE && m.message != WM_LBUTTONUP)) return false;
  if (m.message == WM_LBUTTONUP) g_dropDragRest = false;
  return true;
}

bool PopPosted(Message* message) {
  std::lock_guard<std::mutex> lock(g_queueLock);
  while (!g_queue.empty()) {
    *message = g_queue.front();
    g_queue.pop_front();
    if (!DropsPointer(*message)) return true;
  }
  return false;
}

bool QuitPending(Message* message) {
  std::lock_guard<std::mutex> lock(g_queueLock);
  if (!g_quitPending) return false;
  g_quitPending = false;
  *message = {nullptr, WM_QUIT, WParam(g_quitCode), 0, GetTickCount()};
  return true;
}

// Parents were created before their children, so creation order paints a
// parent before what lies on it.
bool PendingPaint(Message* message) {
  for (WindowRec* rec : AllWindows())
    if (rec->invalid && !rec->destroying) {
      if (!RecVisible(rec)) {
        rec->invalid = false;  // nothing of it shows; it repaints when shown
        continue;
      }
      *message = {rec->handle, WM_PAINT, 0, 0, GetTickCount()};
      return true;
    }
  return false;
}

// Posted messages first, then the quit message, then paints.
bool NextMessage(Message* message) {
  PostDueTimers(ClockNow());
  return PopPosted(message) || QuitPending(message) || PendingPaint(message);
}

// Sleeps until another thread posts; on the real clock also until the next timer.
void WaitForPost() {
  uint64_t due = IsVirtualClock() ? UINT64_MAX : NextClockEvent();
  std::unique_lock<std::mutex> lock(g_queueLock);
  auto ready = [] { return !g_queue.empty() || g_quitPending; };
  if (due == UINT64_MAX) {
    g_queueSignal.wait(lock, ready);
    return;
  }
  uint64_t now = ClockNow();
  g_queueSignal.wait_for(lock, std::chrono::milliseconds(due > now ? due - now : 0), ready);
}

Rect Intersect(Rect a, Rect b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}
bool Empty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

void PaintNow(WindowRec* rec) {
  if (rec->invalid && RecVisible(rec)) SendMessage(rec->handle, WM_PAINT, 0, 0);
}

void UpdateTree(Window window) {
  WindowRec* rec = FindRec(window);
  if (!rec) return;
  PaintNow(rec);
  if (!FindRec(window)) return;
  std::vector<Window> kids;
  for (WindowRec* kid : rec->children)
    if (kid->child) kids.push_back(kid->handle);
  for (Window kid : kids) UpdateTree(kid);
}

LResult CopyText(WindowRec* rec, WParam capacity, LParam buffer) {
  auto* out = reinterpret_cast<char16_t*>(buffer);
  if (!out || capacity == 0) return 0;
  size_t n = std::min(rec->text.size(), size_t(capacity - 1));
  std::memcpy(out, rec->text.data(), n * sizeof(char16_t));
  out[n] = 0;
  return LResult(n);
}

}  // namespace

// --- internal ---------------------------------------------------------------

void ResetQueue() {
  {
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_queue.clear();
    g_quitPending = false;
    g_quitCode = 0;
    g_wakeHook = nullptr;
  }
  g_idleHook = nullptr;
  g_dropDragRest = false;
  g_timers.clear();
}

void DropRestOfDrag() { g_dropDragRest = true; }

void ForgetWindowTimers(Window window) {
  g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(),
                                [window](const Timer& t) { return t.window == window; }),
                 g_timers.end());
}

uint64_t NextTimerDue() {
  uint64_t next = UINT64_MAX;
  for (const Timer& t : g_timers) next = std::min(next, t.due);
  return next;
}

// Posts, in due order, every timer due by now; each fires once per arming.
void PostDueTimers(uint64_t now) {
  for (;;) {
    auto due = g_timers.end();
    for (auto it = g_timers.begin(); it != g_timers.end(); ++it)
      if (it->due <= now &&
          (due == g_timers.end() || it->due < due->due || (it->due == due->due && it->order < due->order)))
        due = it;
    if (due == g_timers.end()) return;
    Timer t = *due;
    g_timers.erase(due);
    PostMessage(t.window, WM_TIMER, t.id, 0);
  }
}

// --- messages ---------------------------------------------------------------

LResult SendMessage(Window window, uint32_t message, WParam wParam, LParam lParam) {
  WindowRec* rec = FindRec(window);
  if (!rec) return 0;
  return rec->cls->cls.proc(window, message, wParam, lParam);
}

bool PostMessage(Window window, uint32_t message, WParam wParam, LParam lParam) {
  WakeHook wake;
  {
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_queue.push_back({window, message, wParam, lParam, GetTickCount()});
    wake = g_wakeHook;
  }
  g_queueSignal.notify_one();
  if (wake) wake();
  return true;
}

void PostQuitMessage(int code) {
  {
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_quitPending = true;
    g_quitCode = code;
  }
  g_queueSignal.notify_one();
}

bool GetMessage(Message* message) {
  for (;;) {
    if (NextMessage(message)) return message->message != WM_QUIT;
    if (g_idleHook)
      g_idleHook();
    else
      WaitForPost();
  }
}

LResult DispatchMessage(const Message* message) {
  if (!message || !message->window) return 0;
  WindowRec* rec = FindRec(message->window);
  if (!rec) return 0;
  uint64_t paints = rec->paints;
  LResult result = SendMessage(message->window, message->message, message->wParam, message->lParam);
  // A procedure that neither painted nor passed WM_PAINT on would get it
  // again at once, for ever: the area counts as painted instead.
  if (message->message == WM_PAINT && FindRec(message->window) == rec && rec->paints == paints)
    rec->invalid = rec->erase = false;
  return result;
}

void PumpPendingMessages() {
  Message message;
  while (NextMessage(&message)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(int(message.wParam));  // left for the loop that ends on it
      return;
    }
    DispatchMessage(&message);
  }
}

LResult DefWindowProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  WindowRec* rec = FindRec(window);
  if (!rec) return 0;
  switch (message) {
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SETTEXT: rec->text = lParam ? reinterpret_cast<const char16_t*>(lParam) : u""; return 1;
    case WM_GETTEXT: return CopyText(rec, wParam, lParam);
    case WM_GETTEXTLENGTH: return LResult(rec->text.size());
    case WM_ERASEBKGND: EraseBackground(rec, reinterpret_cast<Surface*>(wParam)); return 1;
    case WM_PAINT: {
      PaintInfo info;
      BeginPaint(window, &info);
      EndPaint(window, &info);
      return 0;
    }
    default: return 0;
  }
}

// --- repaint ----------------------------------------------------------------

void InvalidateRect(Window window, const Rect* rect, bool erase) {
  WindowRec* rec = FindRec(window);
  if (!rec) return;
  Rect all = GetClientRect(window);
  Rect r = rect ? Intersect(*rect, all) : all;
  if (Empty(r)) return;
  if (rec->invalid) {
    r = {std::min(r.left, rec->invalidRect.left), std::min(r.top, rec->invalidRect.top),
         std::max(r.right, rec->invalidRect.right), std::max(r.bottom, rec->invalidRect.bottom)};
  }
  rec->invalidRect = r;
  rec->invalid = true;
  rec->erase = rec->erase || erase;
}

void UpdateWindow(Window window) { UpdateTree(window); }

// --- timers -------------------------------------------------------------------

void SetTimer(Window window, uint32_t id, uint32_t ms) {
  if (!FindRec(window)) return;
  KillTimer(window, id);
  g_timers.push_back({window, id, ClockNow() + ms, ++g_timerOrder});
}

void KillTimer(Window window, uint32_t id) {
  g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(),
                                [&](const Timer& t) { return t.window == window && t.id == id; }),
                 g_timers.end());
}

// --- front-end hooks ------------------------------------------------------------

void SetIdleHook(IdleHook hook) { g_idleHook = hook; }

void SetWakeHook(WakeHook hook) {
  std::lock_guard<std::mutex> lock(g_queueLock);
  g_wakeHook = hook;
}
