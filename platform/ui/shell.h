// The shell: the bottom menu bar with its drop-down menus and toolbar buttons,
// and accelerator tables.
#pragma once
#include "platform/core/types.h"
#include "platform/core/window.h"

struct MenuBarInfo {
  uint32_t size;  // sizeof(MenuBarInfo)
  Window parent;
  uint16_t toolbarId;  // the bar's MenuBarResource
  Window menuBar;      // out: the new bar
};
// The bar's height: it covers that many rows at the bottom of the screen.
constexpr int kMenuBarHeight = 26;
// Builds the bar from its resource and that one's menu. Returns false when it cannot.
bool ShellCreateMenuBar(MenuBarInfo* info);

// Toolbar images: added in batches; returns the index of the batch's first image.
constexpr int kStdSmallColorBitmaps = -1;  // the 15 standard small images; 5 is Delete
int CommandBarAddBitmap(Window bar, int resourceId, int imageCount, int imageWidth, int imageHeight);

struct ToolbarButton {
  int32_t image;
  int32_t command;
  uint8_t state;
  uint8_t style;
};
enum : uint8_t { TBSTATE_ENABLED = 0x04 };
// A text button is as wide as its caption.
enum : uint8_t { TBSTYLE_BUTTON = 0x00, TBSTYLE_SEP = 0x01, TBSTYLE_DROPDOWN = 0x08 };
constexpr int32_t I_IMAGENONE = -2;                // a button that shows its caption, not an image
enum : uint32_t { TB_ADDBUTTONS = WM_USER + 20 };  // wParam: count, lParam: const ToolbarButton*
// A tap on a button sends WM_COMMAND with its command to the bar's parent.

struct AccelTable;
enum : uint8_t { FVIRTKEY = 0x01, FNOINVERT = 0x02, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10 };
// nullptr when the program has no such table.
AccelTable* LoadAccelerators(int resourceId);
// A key message for target that matches an entry becomes WM_COMMAND (wParam
// MakeWParam(command, 1)) sent to target; returns true then. A virtual-key
// entry matches WM_KEYDOWN of its key with exactly its Ctrl, Shift and Alt
// modifiers; any other entry matches WM_CHAR of its character.
bool TranslateAccelerator(Window target, AccelTable* table, const Message* message);
