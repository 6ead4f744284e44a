// Strings, the menu bar definition, its menu and the accelerators.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/resources.h"
#include "platform/ui/shell.h"
#include "resources/ids.h"
#include "resources/resources.h"

namespace {

class Shell : public testing::Test {
 protected:
  void SetUp() override { SetProgramResources(ProgramResources()); }
};

std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out += char(*text);
  return out;
}

TEST_F(Shell, StringsByNumber) {
  const struct {
    int id;
    const char* text;
  } kStrings[] = {
      {1, "Zelvatro"},
      {3, "ZELVATRO"},
      {40005, "Control"},
      {40011, "AdderClass"},
      {40012, "MultiplierClass"},
      {40013, "NoiseClass"},
      {40014, "OscillatorClass"},
      {40015, "SpeakerClass"},
      {40016, "VolumeClass"},
      {40017, "MicrophoneClass"},
  };
  EXPECT_EQ(ProgramResources()->stringCount, int32_t(std::size(kStrings)));
  for (const auto& s : kStrings) EXPECT_EQ(Narrow(FindString(s.id)), s.text) << s.id;
}

TEST_F(Shell, MenuBarDefinitionIsNineLittleEndianWords) {
  const DataResource* data = FindDataResource(102);
  ASSERT_NE(data, nullptr);
  const std::vector<uint8_t> want = {
      102,  0,           // its menu
      1,    0,           // one button
      0xFE, 0xFF,        // no image: a text button
      0x41, 0x9C,        // command 40001
      4,    0,           // enabled
      0x18, 0,           // drop-down, auto-size
      0x45, 0x9C,        // caption string 40005
      0,    0,    0, 0,  // reserved, sub-menu 0
  };
  EXPECT_EQ(std::vector<uint8_t>(data->bytes, data->bytes + data->size), want);
}

TEST_F(Shell, ControlMenuHoldsAboutSeparatorExit) {
  const MenuResource* menu = FindMenuResource(102);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->popupCount, 1);
  const MenuPopupResource& popup = menu->popups[0];
  EXPECT_EQ(Narrow(popup.text), "Control");
  ASSERT_EQ(popup.itemCount, 3);
  EXPECT_EQ(Narrow(popup.items[0].text), "About");
  EXPECT_EQ(popup.items[0].command, 40003);
  EXPECT_EQ(popup.items[1].text, nullptr);
  EXPECT_EQ(Narrow(popup.items[2].text), "Exit");
  EXPECT_EQ(popup.items[2].command, 40006);
}

TEST_F(Shell, CtrlAAboutAndCtrlQQuit) {
  const AccelTableResource* table = FindAcceleratorResource(3);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->count, 2);
  const uint8_t flags = FVIRTKEY | FCONTROL | FNOINVERT;
  EXPECT_EQ(table->entries[0].flags, flags);
  EXPECT_EQ(table->entries[0].key, 'A');
  EXPECT_EQ(table->entries[0].command, 40003);
  EXPECT_EQ(table->entries[1].flags, flags);
  EXPECT_EQ(table->entries[1].key, 'Q');
  EXPECT_EQ(table->entries[1].command, 1);
}

}  // namespace
