// The program's resources as the platform reads them: strings, pictures,
// menu bars, menus, accelerator tables and dialog templates, looked up by number.
// The program's resource folder fills a ResourceTable; the front end installs
// it once at start.
#pragma once
#include <cstdint>

struct ImageResource {
  int32_t id;
  int32_t width, height;
  const uint32_t* pixels;  // row-major 0xAARRGGBB; alpha 0 is transparent (icons)
};

struct StringResource {
  int32_t id;
  const char16_t* text;
};

// A menu bar's buttons, left to right; their drop-downs are pop-ups of the
// menu resource menuId. Images, states and styles are those of the toolbar
// buttons (platform/ui/shell.h).
struct MenuBarButtonResource {
  int32_t image;  // I_IMAGENONE for a text button
  uint16_t command;
  uint8_t state, style;
  int32_t captionId;  // a text button's string
  int32_t subMenu;    // the pop-up a TBSTYLE_DROPDOWN button opens
};
struct MenuBarResource {
  int32_t id;
  int32_t menuId;
  const MenuBarButtonResource* buttons;
  int32_t buttonCount;
};

struct MenuItemResource {
  const char16_t* text;  // nullptr for a separator
  uint16_t command;
};
struct MenuPopupResource {
  const char16_t* text;
  const MenuItemResource* items;
  int32_t itemCount;
};
struct MenuResource {
  int32_t id;
  const MenuPopupResource* popups;
  int32_t popupCount;
};

struct AccelResource {
  uint8_t flags;  // FVIRTKEY, FCONTROL, FNOINVERT... (platform/ui/shell.h)
  uint16_t key;   // virtual key
  uint16_t command;
};
struct AccelTableResource {
  int32_t id;
  const AccelResource* entries;
  int32_t count;
};

struct DialogItemResource {
  const char16_t* className;  // "STATIC", "BUTTON", "EDIT"...
  const char16_t* text;
  int32_t id;  // -1 for none
  uint32_t style;
  int16_t x, y, cx, cy;  // dialog units
  int32_t imageId;       // icon or bitmap resource for SS_ICON / SS_BITMAP, else 0
};
struct DialogResource {
  int32_t id;
  uint32_t style;
  uint32_t exStyle;
  int16_t x, y, cx, cy;  // dialog units
  const char16_t* caption;
  uint16_t pointSize;
  const char16_t* faceName;
  const DialogItemResource* items;
  int32_t itemCount;
};

struct ResourceTable {
  const StringResource* strings;
  int32_t stringCount;
  const ImageResource* bitmaps;
  int32_t bitmapCount;
  const ImageResource* icons;  // an id may appear once per size
  int32_t iconCount;
  const MenuBarResource* menuBars;
  int32_t menuBarCount;
  const MenuResource* menus;
  int32_t menuCount;
  const AccelTableResource* accelerators;
  int32_t acceleratorCount;
  const DialogResource* dialogs;
  int32_t dialogCount;
};

void SetProgramResources(const ResourceTable* table);

// Copies string id into buffer (zero-terminated, truncated to capacity - 1);
// returns the length, 0 when there is no such string.
int LoadString(int id, char16_t* buffer, int capacity);
const char16_t* FindString(int id);
const ImageResource* FindBitmapResource(int id);
const ImageResource* FindIconResource(int id, int32_t width, int32_t height);  // nearest size
const MenuBarResource* FindMenuBarResource(int id);
const MenuResource* FindMenuResource(int id);
const AccelTableResource* FindAcceleratorResource(int id);
const DialogResource* FindDialogResource(int id);
