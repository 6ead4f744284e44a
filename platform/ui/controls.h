// Standard controls: buttons, radio buttons, edit boxes, trackbars and statics.
//
// A control is a child window of its class, created by class name with
// CreateWindowEx. Every notification reaches the parent as WM_COMMAND with the
// control number in the low 16 bits of wParam, the notification code in the
// high 16 bits and the control window in lParam. Before painting, a control
// asks its parent for its colours with the WM_CTLCOLOR* message of its kind
// (buttons and radio buttons WM_CTLCOLORBTN, edit boxes WM_CTLCOLOREDIT,
// trackbars and statics WM_CTLCOLORSTATIC): wParam is the control's Surface*,
// on which the parent may set text colour, text background and font, lParam
// the control; the answer is the Brush* to fill with. Without an answer a
// control is white with black frames and text. WM_SETFONT gives a control a
// font of its own, which the parent's answer may still replace.
//
// Buttons: a push button looks pressed (inverted) while the pointer is down
// over it and sends BN_CLICKED on a release over it. An automatic radio button
// checks itself on a tap, unchecks the other radio buttons of its group (from
// the nearest sibling at or before it with WS_GROUP up to the next one with
// WS_GROUP, or the last sibling) and sends BN_CLICKED; BM_SETCHECK changes only
// the one button and does not notify. Taps on buttons and trackbars leave the
// keyboard focus where it is.
//
// Edit boxes: a tap gives the focus (EN_SETFOCUS; EN_KILLFOCUS when it goes)
// and puts the caret at the nearest character boundary; typed characters go
// in at the caret, Backspace and Delete remove one, Left and Right move it.
// Every change, WM_SETTEXT included, sends EN_CHANGE. ES_NUMBER refuses any
// typed character but a digit; ES_READONLY refuses all typing; ES_MULTILINE
// wraps at word boundaries and takes Return as a line break.
//
// Trackbars: the range defaults to 0 .. 100 and comes as two signed 16-bit
// ends (a maximum below the minimum leaves one position); TBM_SETPOS keeps the
// position in range. A press jumps the thumb to the nearest position under
// the pointer and a drag follows it; each change of position sends the parent
// WM_HSCROLL with TB_THUMBTRACK and the new position in wParam's high word
// (lParam: the trackbar), and the release sends TB_ENDTRACK.
//
// Statics: SS_LEFT text wraps at word boundaries (SS_NOPREFIX shows '&' as
// it is); SS_ICON and SS_BITMAP show the image of STM_SETIMAGE centred, which
// stays the caller's. WS_BORDER frames any of them.
#pragma once
#include "platform/core/types.h"

inline constexpr char16_t kButtonClass[] = u"BUTTON";
inline constexpr char16_t kEditClass[] = u"EDIT";
inline constexpr char16_t kTrackbarClass[] = u"msctls_trackbar32";
inline constexpr char16_t kStaticClass[] = u"STATIC";

// Registers the control classes; the front end calls it at start.
void RegisterControlClasses();

// Button styles (the low 4 bits pick the kind).
enum : uint32_t {
  BS_PUSHBUTTON = 0x0,
  BS_DEFPUSHBUTTON = 0x1,
  BS_AUTORADIOBUTTON = 0x9,
};
// Edit styles.
enum : uint32_t {
  ES_LEFT = 0x0,
  ES_CENTER = 0x1,
  ES_MULTILINE = 0x4,
  ES_READONLY = 0x800,
  ES_NUMBER = 0x2000,
};
// Trackbar styles.
enum : uint32_t { TBS_AUTOTICKS = 0x1, TBS_HORZ = 0x0 };
// Static styles: the kind is the style's low five bits (SS_TYPEMASK).
enum : uint32_t {
  SS_LEFT = 0x0,
  SS_ICON = 0x3,
  SS_BITMAP = 0xE,
  SS_TYPEMASK = 0x1F,
  SS_NOPREFIX = 0x80,
};

// Notification codes (high 16 bits of WM_COMMAND's wParam).
enum : uint16_t {
  BN_CLICKED = 0,
  EN_SETFOCUS = 0x100,
  EN_KILLFOCUS = 0x200,
  EN_CHANGE = 0x300,
};

// Control messages.
enum : uint32_t {
  BM_GETCHECK = 0x00F0,  // returns BST_*
  BM_SETCHECK = 0x00F1,  // wParam: BST_*
  TBM_GETPOS = 0x0400,
  TBM_SETPOS = 0x0405,    // wParam: redraw, lParam: position
  TBM_SETRANGE = 0x0406,  // wParam: redraw, lParam: MakeLParam(min, max)
  TBM_GETRANGEMIN = 0x0401,
  TBM_GETRANGEMAX = 0x0402,
  TBM_SETTICFREQ = 0x0414,  // wParam: every n positions
  STM_SETIMAGE = 0x0172,    // wParam: IMAGE_*, lParam: Icon* or Bitmap*
};
enum : WParam { BST_UNCHECKED = 0, BST_CHECKED = 1 };
enum : WParam { IMAGE_BITMAP = 0, IMAGE_ICON = 1 };

// Trackbar scroll codes (low 16 bits of WM_HSCROLL's wParam).
enum : uint16_t { TB_THUMBTRACK = 5, TB_ENDTRACK = 8 };
