// The program's strings, menu bar, menu and accelerator tables, and the table
// that gathers every kind of resource for SetProgramResources.
#include "resources/resources.h"

#include <array>
#include <iterator>

#include "platform/ui/shell.h"
#include "resources/ids.h"
#include "resources/tables.h"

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

constexpr int kMenuBarWords = 9;
constexpr uint16_t kNoImage = 0xFFFE;  // a text button

// The shell reads the bar definition as little-endian 16-bit words.
constexpr std::array<uint8_t, 2 * kMenuBarWords> LittleEndian(
    const std::array<uint16_t, kMenuBarWords>& words) {
  std::array<uint8_t, 2 * kMenuBarWords> bytes{};
  for (int i = 0; i < kMenuBarWords; ++i) {
    bytes[2 * i] = uint8_t(words[i] & 0xFF);
    bytes[2 * i + 1] = uint8_t(words[i] >> 8);
  }
  return bytes;
}

// One text button that drops down sub-menu 0 of the bar's menu.
constexpr auto kMenuBarDefinition = LittleEndian({
    IDR_MENUBAR, 1,                          // its menu, one button
    kNoImage, IDM_CONTROL, TBSTATE_ENABLED,  // image, command, state
    TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE,     // style
    IDS_CONTROL, 0, 0,                       // caption, reserved, sub-menu
});

const MenuItemResource kControlItems[] = {
    {u"About", IDM_ABOUT},
    {nullptr, 0},
    {u"Exit", IDM_EXIT},
};
const MenuPopupResource kMenuBarPopups[] = {
    {u"Control", kControlItems, int32_t(std::size(kControlItems))},
};

constexpr uint8_t kCtrlKey = FVIRTKEY | FCONTROL | FNOINVERT;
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

const DataResource kData[] = {
    {IDR_MENUBAR, kMenuBarDefinition.data(), uint32_t(kMenuBarDefinition.size())},
};
const int32_t kDataCount = int32_t(std::size(kData));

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
  static const ResourceTable table = {
      kStrings, kStringCount, kBitmaps,      kBitmapCount,      kIcons,   kIconCount,   kData, kDataCount,
      kMenus,   kMenuCount,   kAccelerators, kAcceleratorCount, kDialogs, kDialogCount,
  };
  return &table;
}
