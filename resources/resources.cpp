// The program's strings, menu bar, menu and accelerator tables, and the table
// that gathers every kind of resource for SetProgramResources.
#include "resources/resources.h"

#include <iterator>

#include "platform/ui/shell.h"
#include "resources/ids.h"
#include "resources/tables.h"

// Holds the program's text, menu and keyboard resources as constant tables and joins them with the
// dialogs and images defined elsewhere. Entries refer to each other by number: the menu bar's
// button names a string and a position in the menu, and menu items and accelerators name the
// commands they send. ProgramResources returns the one table that leads to them all.
const StringResource kStrings[] = {
    {IDS_TITLE, u"Zelvatro"},
    {IDS_CLASS, u"ZELVATRO"},
    {IDS_CONTROL, u"Control"},
    {IDS_ADDER_CLASS, u"AdderClass"},
    {IDS_MULTIPLIER_CLASS, u"MultiplierClass"},
    {IDS_NOISE_CLASS, u"NoiseClass"},
    {IDS_OSCILLATOR_CLASS, u"OscillatorClass"},
    {IDS_SPEAKER_CLASS, u"SpeakerClass"},
    {IDS_VOLUME_CLASS, u"VolumeClass"},
    {IDS_MICROPHONE_CLASS, u"MicrophoneClass"},
};
const int32_t kStringCount = int32_t(std::size(kStrings));

namespace {

// One text button, "Control", that drops down sub-menu 0 of the bar's menu.
const MenuBarButtonResource kMenuBarButtons[] = {
    {I_IMAGENONE, IDM_CONTROL, TBSTATE_ENABLED, TBSTYLE_DROPDOWN, IDS_CONTROL, 0},
};

const MenuItemResource kControlItems[] = {
    {u"About", IDM_ABOUT},
    {nullptr, 0},
    {u"Exit", IDM_EXIT},
};
const MenuPopupResource kMenuBarPopups[] = {
    {u"Control", kControlItems, int32_t(std::size(kControlItems))},
};

// With FVIRTKEY the key is a virtual-key code, which for letters equals the capital letter, so
// write 'S' and not 's'.
constexpr uint8_t kCtrlKey = FVIRTKEY | FCONTROL | FNOINVERT;
// Shift must match too, so Ctrl+Z undoes while Ctrl+Shift+Z reaches its own entry and redoes, like
// Ctrl+Y.
constexpr uint8_t kCtrlShiftKey = kCtrlKey | FSHIFT;
const AccelResource kMainAccelerators[] = {
    {kCtrlKey, 'A', IDM_ABOUT},
    {kCtrlKey, 'Q', ID_QUIT},
};

// Sent to the main window wherever the focus is.
const AccelResource kDocumentAccelerators[] = {
    {kCtrlKey, 'S', ID_SAVE},
    {kCtrlKey, 'Z', ID_UNDO},
    {kCtrlKey, 'Y', ID_REDO},
    {kCtrlShiftKey, 'Z', ID_REDO},
};

}  // namespace

// The bar and its menu share the number IDR_MENUBAR, so kMenus needs an entry with that number.
const MenuBarResource kMenuBars[] = {
    {IDR_MENUBAR, IDR_MENUBAR, kMenuBarButtons, int32_t(std::size(kMenuBarButtons))},
};
const int32_t kMenuBarCount = int32_t(std::size(kMenuBars));

const MenuResource kMenus[] = {
    {IDR_MENUBAR, kMenuBarPopups, int32_t(std::size(kMenuBarPopups))},
};
const int32_t kMenuCount = int32_t(std::size(kMenus));

const AccelTableResource kAccelerators[] = {
    {IDR_ACCEL, kMainAccelerators, int32_t(std::size(kMainAccelerators))},
    {IDR_DOCUMENT_ACCEL, kDocumentAccelerators, int32_t(std::size(kDocumentAccelerators))},
};
const int32_t kAcceleratorCount = int32_t(std::size(kAccelerators));

const ResourceTable* ProgramResources() {
  // Initialisers go by position. Bitmaps and icons have the same element type, so swapping them
  // would still compile.
  static const ResourceTable table = {
      kStrings,      kStringCount,      kBitmaps,      kBitmapCount, kIcons,
      kIconCount,    kMenuBars,         kMenuBarCount, kMenus,       kMenuCount,
      kAccelerators, kAcceleratorCount, kDialogs,      kDialogCount,
  };
  return &table;
}
