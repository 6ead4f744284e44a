// Windows, classes and the message queue.
//
// One queue per program, drained on the GUI thread by GetMessage/DispatchMessage.
// SendMessage runs the target's procedure at once; PostMessage queues and is
// the only call that may be made from another thread (the audio back end).
// Timers fire once per arming, in clock order, as posted WM_TIMER messages.
#pragma once
#include "platform/core/types.h"

// Message numbers. MM_WIM_DATA is fixed by the wave-input contract.
enum : uint32_t {
  WM_NULL = 0,
  WM_CREATE = 0x0001,   // lParam: const CreateInfo*; return -1 to refuse creation
  WM_DESTROY = 0x0002,  // children get it before their parent goes
  WM_MOVE = 0x0003,
  WM_SIZE = 0x0005,
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,
  WM_ENABLE = 0x000A,
  WM_SETTEXT = 0x000C,  // lParam: const char16_t*
  WM_GETTEXT = 0x000D,  // wParam: capacity, lParam: char16_t*; returns length
  WM_GETTEXTLENGTH = 0x000E,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,  // default: DestroyWindow
  WM_QUIT = 0x0012,
  WM_ERASEBKGND = 0x0014,  // wParam: Surface*
  WM_SHOWWINDOW = 0x0018,
  WM_SETFONT = 0x0030,  // wParam: Font*
  WM_KEYDOWN = 0x0100,  // wParam: virtual key (VK_*), lParam: modifier bits (kMod*)
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,        // wParam: one UTF-16 unit
  WM_INITDIALOG = 0x0110,  // lParam: the creation data given to the dialog call
  WM_COMMAND = 0x0111,  // wParam: low 16 bits control/command number, high 16 notification; lParam: control
                        // window or 0
  WM_TIMER = 0x0113,    // wParam: timer number
  WM_HSCROLL = 0x0114,  // wParam low: scroll code; lParam: the trackbar window
  WM_CTLCOLOREDIT = 0x0133,  // wParam: the control's Surface*, lParam: control window; return Brush*
  WM_CTLCOLORBTN = 0x0135,
  WM_CTLCOLORDLG = 0x0136,
  WM_CTLCOLORSTATIC = 0x0138,
  WM_MOUSEMOVE = 0x0200,  // lParam: MakePointParam(client x, client y)
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_CAPTURECHANGED = 0x0215,
  MM_WIM_DATA = 960,  // wParam: input device, lParam: WaveHeader* of the filled buffer
  WM_USER = 0x0400,
};

// Virtual keys (WM_KEYDOWN wParam). Letters and digits are their upper-case ASCII codes.
enum : uint32_t {
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_ESCAPE = 0x1B,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_DELETE = 0x2E,
};
// WM_KEYDOWN lParam bits.
constexpr LParam kModCtrl = 1, kModShift = 2, kModAlt = 4;

// Window styles.
enum : uint32_t {
  WS_CHILD = 0x40000000u,
  WS_VISIBLE = 0x10000000u,
  WS_DISABLED = 0x08000000u,
  WS_CAPTION = 0x00C00000u,
  WS_BORDER = 0x00800000u,
  WS_GROUP = 0x00020000u,
  WS_TABSTOP = 0x00010000u,
  WS_POPUP = 0x80000000u,
};
// Extended styles.
enum : uint32_t {
  WS_EX_TOPMOST = 0x00000008u,  // above the others of its level: top-level windows, or siblings
};
// Class styles.
enum : uint32_t { CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002 };

constexpr int32_t kUseDefault = INT32_MIN;  // CW_USEDEFAULT: default placement
constexpr int32_t CW_USEDEFAULT = kUseDefault;

struct WindowClass {
  uint32_t style = 0;
  WindowProc proc = nullptr;
  Icon* icon = nullptr;
  Brush* background = nullptr;  // erases invalid areas when an update asks for it
  const char16_t* name = nullptr;
};

// What WM_CREATE receives in lParam.
struct CreateInfo {
  void* createParam;
  Window parent;
  int id;
  int32_t x, y, cx, cy;  // client position in the parent (screen for top-level) and size
  uint32_t style;
  uint32_t exStyle;
  const char16_t* text;
  const char16_t* className;
};

struct Message {
  Window window;
  uint32_t message;
  WParam wParam;
  LParam lParam;
  uint32_t time;  // tick count when queued
};

// Classes. Registering a name twice fails (returns false).
bool RegisterWindowClass(const WindowClass& cls);
bool IsClassRegistered(const char16_t* name);

// Windows. A top-level window created with kUseDefault placement gets the
// screen rectangle (0, 26)-(240, 320) and no border or caption of its own.
// WM_CREATE runs before this returns; a refused creation returns nullptr.
Window CreateWindowEx(uint32_t exStyle, const char16_t* className, const char16_t* text, uint32_t style,
                      int32_t x, int32_t y, int32_t cx, int32_t cy, Window parent, int id, void* createParam);
// Children first, each with WM_DESTROY; the handle is dead afterwards.
void DestroyWindow(Window window);
bool IsWindow(Window window);
// A top-level window by class and title (either may be null to match any).
Window FindWindow(const char16_t* className, const char16_t* title);
void SetForegroundWindow(Window window);  // top of the z-order; its caption shows in the top bar
Window GetForegroundWindow();
void ShowWindow(Window window, bool show);
bool IsWindowVisible(Window window);
void EnableWindow(Window window, bool enable);
bool IsWindowEnabled(Window window);
void MoveWindow(Window window, int32_t x, int32_t y, int32_t cx, int32_t cy);
Window GetParent(Window window);
Window GetDlgItem(Window parent, int id);  // first child with that control number
int GetDlgCtrlID(Window window);
bool GetClassName(Window window, char16_t* buffer, int capacity);

Rect GetClientRect(Window window);  // (0, 0, width, height)
Rect GetWindowRect(Window window);  // screen coordinates
Point ClientToScreen(Window window, Point p);
Point ScreenToClient(Window window, Point p);

// Text: SetWindowText sends WM_SETTEXT (controls notify their parents from it).
void SetWindowText(Window window, const char16_t* text);
int GetWindowText(Window window, char16_t* buffer, int capacity);  // returns the length copied

// Per-window user data (for platform controls and dialogs; the program keeps globals).
void SetWindowData(Window window, void* data);
void* GetWindowData(Window window);

// Messages.
LResult SendMessage(Window window, uint32_t message, WParam wParam, LParam lParam);
bool PostMessage(Window window, uint32_t message, WParam wParam, LParam lParam);  // thread-safe
void PostQuitMessage(int code);
// Blocks without spinning until a message is available; false on WM_QUIT
// (message->wParam then holds the code).
bool GetMessage(Message* message);
LResult DispatchMessage(const Message* message);
LResult DefWindowProc(Window window, uint32_t message, WParam wParam, LParam lParam);
// Runs queued messages until the queue is empty and no timer is due, without blocking.
void PumpPendingMessages();

// Repaint. The rectangle is in client coordinates; nullptr means all of it.
void InvalidateRect(Window window, const Rect* rect, bool erase);
void UpdateWindow(Window window);  // paints now if anything is invalid

// Timers: one WM_TIMER per arming, after ms milliseconds of the clock.
void SetTimer(Window window, uint32_t id, uint32_t ms);
void KillTimer(Window window, uint32_t id);

// Focus, pointer capture.
Window SetFocus(Window window);  // returns the previous focus
Window GetFocus();
Window SetCapture(Window window);
void ReleaseCapture();
Window GetCapture();
