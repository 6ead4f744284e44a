// Internal state shared by the platform's own files: window records, the
// backing stores and the painting structures. Not for the program.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/core/paint.h"
#include "platform/core/window.h"

struct ClassRec {
  WindowClass cls;
  std::u16string name;
};

struct Bitmap {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
  int selections = 0;         // surfaces holding it; a selected bitmap is not deleted
  bool surfaceOwned = false;  // a memory surface's first bitmap, freed with the surface
};

struct WindowRec {
  Window handle = nullptr;
  const ClassRec* cls = nullptr;
  WindowRec* parent = nullptr;       // the parent of a child, the owner of a top-level
  bool child = false;                // WS_CHILD: positioned in the parent's client area
  std::vector<WindowRec*> children;  // children and owned windows, creation order
  std::u16string text;
  uint32_t style = 0, exStyle = 0;
  int id = 0;
  Rect rect{};  // parent's client coordinates for a child, screen for a top-level
  bool visible = false, enabled = true, destroying = false;
  void* data = nullptr;
  bool invalid = false, erase = false;
  uint64_t paints = 0;  // BeginPaint calls, to spot a paint message left unhandled
  Rect invalidRect{};   // client coordinates, bounding box of all requests
  Bitmap backing;       // top-level windows only
};

// Drawing surfaces: a memory surface draws into its selected bitmap; a window
// surface into its top-level window's backing store, shifted to the window's
// client origin and clipped to what of it is visible.
constexpr int kMaxClipExclusions = 32;
struct Surface {
  Bitmap* bitmap = nullptr;
  Bitmap* initial = nullptr;  // memory surfaces: the 1 by 1 bitmap they start with
  bool memory = false;
  int32_t originX = 0, originY = 0;  // client origin in bitmap coordinates
  Rect clip{};                       // bitmap coordinates
  int exclusionCount = 0;
  Rect exclusions[kMaxClipExclusions];  // bitmap coordinates, left out of clip
  Brush* brush = nullptr;
  Pen* pen = nullptr;
  Font* font = nullptr;
  Color textColor = 0, bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
};

struct Brush {
  Color color;
  bool null;
  bool stock;
};
struct Pen {
  int style;
  int width;
  Color color;
  bool stock;
};
struct Icon {
  int32_t width, height;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB
};

// Window table.
WindowRec* FindRec(Window window);
const std::vector<WindowRec*>& AllWindows();  // creation order
const std::vector<WindowRec*>& ZOrder();      // top-level windows, back to front
WindowRec* TopLevelOf(WindowRec* rec);
// Z-order of children: a child is drawn and hit only where no sibling above
// it lies. Siblings a and b: a above b?
bool LiesAbove(const WindowRec* a, const WindowRec* b);
std::vector<WindowRec*> ChildrenTopFirst(const WindowRec* parent);
// Screen position of the client origin.
Point ClientOrigin(const WindowRec* rec);
bool RecVisible(const WindowRec* rec);  // itself and every ancestor
bool RecEnabled(const WindowRec* rec);
void ResetWindows();
void ForgetWindowTimers(Window window);
uint64_t NextTimerDue();
void PostDueTimers(uint64_t now);
void ResetQueue();
void ResetClock(bool virtualClock);
Window ForegroundRec();
// What the top bar shows: the foreground window's text, up to 99 units.
std::u16string TopBarCaption();
void EndDragCapture();  // the release of a drag ends its capture, without messages
// The moves and the release of the current drag reach no window: its press
// was used up (by a menu that it closed).
void DropRestOfDrag();

// Painting internals.
void InitWindowSurface(Surface* surface, WindowRec* rec);
void FillSpanRect(Surface* surface, Rect r, Color color);  // bitmap coordinates
Font* DefaultFont();
Pen* DefaultPen();  // the stock black pen every surface starts with
void EraseBackground(WindowRec* rec, Surface* surface);
void ResetTopBar();
const Bitmap* DesktopBitmap();  // nullptr until something drew on the screen surface
void ResetDesktop();

// Window text as UTF-8 (state output, captions).
std::string ToUtf8(const std::u16string& text);
