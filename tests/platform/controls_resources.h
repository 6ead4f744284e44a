// A small program resource table for the dialog and shell tests: a menu bar
// with its menu, strings, toolbar bitmaps and accelerators.
#pragma once
#include <cstdint>
#include "platform/core/resources.h"
#include "platform/ui/shell.h"
#include "platform/core/window.h"

namespace test_resources {

// Builds one static resource table that holds a working menu bar and three broken ones, for tests
// that look resources up by number. Table() ties the arrays together by these numbers and by
// pointers, and Pixels() fills the bitmap data while the table is first built. Everything pointed
// to has static storage, so the returned pointer stays valid for the whole run.
constexpr int kBarDefinition = 102, kNoButtons = 150, kTooManyButtons = 151, kNoMenu = 152;
constexpr int kOneImage = 126, kTwoImages = 200;
constexpr uint16_t kControl = 40001, kAbout = 40003, kExit = 40006, kQuit = 1;
constexpr uint32_t kYellow = 0xFFFFFF00u, kRed = 0xFFFF0000u;

// Menu 102, one text button: command 40001, enabled, drop-down, caption
// string 40005, sub-menu 0.
inline constexpr MenuBarButtonResource kControlButton[] = {
    {I_IMAGENONE, kControl, TBSTATE_ENABLED, TBSTYLE_DROPDOWN, 40005, 0}};

// The buffer is picked by the left colour alone: yellow uses the first, anything else the second.
// Another call with the same left colour but a different right one would overwrite pixels already
// handed out.
inline const uint32_t* Pixels(uint32_t left, uint32_t right) {
  static uint32_t pixels[2][16 * 32];
  uint32_t* p = pixels[left == kYellow ? 0 : 1];
  // Rows are 32 pixels wide, with columns 0..15 left and 16..31 right. The 16-wide image shares
  // this layout, which does no harm because both its halves are yellow.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) p[y * 32 + x] = x < 16 ? left : right;
  return p;
}

inline const ResourceTable* Table() {
  static const StringResource strings[] = {{40005, u"Control"}};
  static const ImageResource bitmaps[] = {{kOneImage, 16, 16, Pixels(kYellow, kYellow)},
                                          {kTwoImages, 32, 16, Pixels(kRed, kYellow)}};
  // Only the first bar is consistent. The others have no button array despite a count of 1, a
  // count of 40 over a one-element array, and menu 99, which is not in menus.
  static const MenuBarResource bars[] = {{kBarDefinition, 102, kControlButton, 1},
                                         {kNoButtons, 102, nullptr, 1},
                                         {kTooManyButtons, 102, kControlButton, 40},
                                         {kNoMenu, 99, kControlButton, 1}};
  static const MenuItemResource items[] = {{u"About", kAbout}, {nullptr, 0}, {u"Exit", kExit}};
  static const MenuPopupResource popups[] = {{u"Control", items, 3}};
  static const MenuResource menus[] = {{kBarDefinition, popups, 1}};
  static const AccelResource keys[] = {{FVIRTKEY | FCONTROL | FNOINVERT, 'A', kAbout},
                                       {FVIRTKEY | FCONTROL | FNOINVERT, 'Q', kQuit}};
  static const AccelTableResource accels[] = {{3, keys, 2}};
  // The counts are written by hand beside each array, so adding an entry above means raising its
  // number here, or in popups, menus or accels for the nested arrays.
  static const ResourceTable table = {strings, 1,     bitmaps, 2,      nullptr, 0,       bars,
                                      4,       menus, 1,       accels, 1,       nullptr, 0};
  return &table;
}

}  // namespace test_resources
