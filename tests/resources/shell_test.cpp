// Strings, the menu bar, its menu and the accelerators.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/resources.h"
#include "platform/ui/shell.h"
#include "resources/ids.h"
#include "resources/resources.h"

namespace {

// Registers the program's resources before each test, as the lookups below need.
class Shell : public testing::Test {
 protected:
  void SetUp() override { SetProgramResources(ProgramResources()); }
};

// A null pointer gives an empty string, so a string that is not found shows up as a failed
// comparison instead of a crash.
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
  // Catches a string in the resources that the list above does not name.
  EXPECT_EQ(ProgramResources()->stringCount, int32_t(std::size(kStrings)));
  for (const auto& s : kStrings) EXPECT_EQ(Narrow(FindString(s.id)), s.text) << s.id;
}

TEST_F(Shell, MenuBarHoldsOneControlButtonThatDropsDownItsMenu) {
  const MenuBarResource* bar = FindMenuBarResource(102);
  ASSERT_NE(bar, nullptr);
  // The bar names its menu by number; the same 102 is looked up as a menu in the next test.
  EXPECT_EQ(bar->menuId, 102);
  ASSERT_EQ(bar->buttonCount, 1);
  const MenuBarButtonResource& control = bar->buttons[0];
  EXPECT_EQ(control.image, I_IMAGENONE);
  EXPECT_EQ(control.command, 40001);
  EXPECT_EQ(control.state, TBSTATE_ENABLED);
  EXPECT_EQ(control.style, TBSTYLE_DROPDOWN);
  // The button holds the number of its caption, not the text, so the caption is found through the
  // string table. The popup in the menu holds its text directly.
  EXPECT_EQ(Narrow(FindString(control.captionId)), "Control");
  EXPECT_EQ(control.subMenu, 0);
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
  // A null text marks the separator. The pointer itself is compared, since Narrow would make null
  // and an empty text look alike.
  EXPECT_EQ(popup.items[1].text, nullptr);
  EXPECT_EQ(Narrow(popup.items[2].text), "Exit");
  EXPECT_EQ(popup.items[2].command, 40006);
}

TEST_F(Shell, CtrlAAboutAndCtrlQQuit) {
  const AccelTableResource* table = FindAcceleratorResource(3);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->count, 2);
  // With FVIRTKEY the key is a virtual key code, which for a letter equals its capital in ASCII;
  // hence 'A' and 'Q' below.
  const uint8_t flags = FVIRTKEY | FCONTROL | FNOINVERT;
  EXPECT_EQ(table->entries[0].flags, flags);
  EXPECT_EQ(table->entries[0].key, 'A');
  EXPECT_EQ(table->entries[0].command, 40003);
  EXPECT_EQ(table->entries[1].flags, flags);
  EXPECT_EQ(table->entries[1].key, 'Q');
  // Ctrl+Q sends command 1, not the 40006 of the menu's Exit, whereas Ctrl+A sends the same 40003
  // as About.
  EXPECT_EQ(table->entries[1].command, 1);
}

}  // namespace
