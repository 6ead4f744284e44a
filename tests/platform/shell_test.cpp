// The menu bar from its definition, the drop-down menu, toolbar images and
// buttons, and accelerators.
#include "platform/core/automation.h"
#include "platform/ui/dialog.h"
#include "platform/ui/shell.h"
#include "tests/platform/controls_fixture.h"
#include "tests/platform/controls_resources.h"

namespace {

using namespace test_resources;

// The tests tap the menu bar, its menu and a dialog with injected pointer messages and check which
// commands reach the parent window. Positions come from the JSON of CollectState, whose rectangles
// are in screen coordinates, so the centre of one can be tapped as it is. An open menu or modal
// dialog runs its own message loop inside the call that opened it, so the test body is stuck until
// it closes; an idle hook then does the tapping from within. If the loop fails to end, the hook
// reports a failure and posts a quit message so that the test does not hang.
nlohmann::json Centre(const nlohmann::json& rect) {
  return {(rect[0].get<int>() + rect[2].get<int>()) / 2, (rect[1].get<int>() + rect[3].get<int>()) / 2};
}

class ShellTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // The resources must be set before the bar is created, since its definition is looked up there
    // by id.
    SetProgramResources(Table());
    MenuBarInfo info{sizeof(MenuBarInfo), parent_, kBarDefinition, nullptr};
    ASSERT_TRUE(ShellCreateMenuBar(&info));
    bar_ = info.menuBar;
  }
  void TearDown() override {
    SetProgramResources(nullptr);
    ControlsTest::TearDown();
  }
  // The press is handled completely before the release is queued. On "Control" the first pump
  // therefore lasts as long as the menu is open, and the release arrives only after it has closed.
  void TapScreen(const nlohmann::json& at) {
    InjectPointer(WM_LBUTTONDOWN, at[0], at[1]);
    PumpPendingMessages();
    InjectPointer(WM_LBUTTONUP, at[0], at[1]);
    PumpPendingMessages();
  }
  nlohmann::json Bar() { return CollectState()["menubar"]; }

  Window bar_ = nullptr;
};

// The menu loop runs inside the press on "Control"; the idle hook stands in
// for the user and checks the open menu on the way.
nlohmann::json g_openMenu;
std::vector<nlohmann::json> g_taps;  // screen points, one tap per idle call

void TapFromIdle() {
  // Only the first idle call records the menu, so later calls do not overwrite it with null once
  // it has closed.
  if (g_openMenu.is_null()) g_openMenu = CollectState()["menu"];
  if (g_taps.empty()) {
    ADD_FAILURE() << "the menu is still open";
    PostQuitMessage(0);
    return;
  }
  nlohmann::json at = g_taps.front();
  g_taps.erase(g_taps.begin());
  // Press and release are queued together with no pump between them, so the menu's loop finds the
  // release already waiting when it handles the press.
  InjectPointer(WM_LBUTTONDOWN, at[0], at[1]);
  InjectPointer(WM_LBUTTONUP, at[0], at[1]);
}

TEST_F(ShellTest, BarSitsAtTheBottomWithItsTextButtonFirst) {
  EXPECT_EQ(GetWindowRect(bar_).top, 294);
  EXPECT_EQ(GetWindowRect(bar_).bottom, 320);
  nlohmann::json bar = Bar();
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_EQ(bar[0]["command"], kControl);
  EXPECT_EQ(bar[0]["image"], -2);
  EXPECT_EQ(bar[0]["text"], "Control");
  EXPECT_EQ(bar[0]["rect"][0], 0);
}

TEST_F(ShellTest, MalformedDefinitionsMakeNoBar) {
  for (int id : {kNoButtons, kTooManyButtons, kNoMenu, 4242}) {
    MenuBarInfo info{sizeof(MenuBarInfo), parent_, uint16_t(id), nullptr};
    EXPECT_FALSE(ShellCreateMenuBar(&info)) << id;
    EXPECT_EQ(info.menuBar, nullptr);
  }
  // The definition is the good one here; the size field alone makes the call fail.
  MenuBarInfo wrongSize{8, parent_, kBarDefinition, nullptr};
  EXPECT_FALSE(ShellCreateMenuBar(&wrongSize));
}

TEST_F(ShellTest, ImagesComeInBatchesAndButtonsSendTheirCommands) {
  EXPECT_EQ(CommandBarAddBitmap(bar_, kStdSmallColorBitmaps, 0, 16, 16), 0);
  // The result is the index of the batch's first image: the standard batch takes 0 to 14, these
  // two images 15 and 16, and the next one 17.
  EXPECT_EQ(CommandBarAddBitmap(bar_, kTwoImages, 0, 16, 16), 15);
  EXPECT_EQ(CommandBarAddBitmap(bar_, kOneImage, 0, 16, 16), 17);
  EXPECT_EQ(CommandBarAddBitmap(bar_, 777, 0, 16, 16), -1) << "a missing bitmap";
  EXPECT_EQ(CommandBarAddBitmap(parent_, kOneImage, 0, 16, 16), -1) << "not a bar";
  const ToolbarButton buttons[] = {{0, 0, 0, TBSTYLE_SEP},
                                   {5, 105, TBSTATE_ENABLED, TBSTYLE_BUTTON},
                                   {16, 108, TBSTATE_ENABLED, TBSTYLE_BUTTON},
                                   {17, 109, 0, TBSTYLE_BUTTON}};
  EXPECT_EQ(SendMessage(bar_, TB_ADDBUTTONS, 4, LParam(buttons)), 1);
  nlohmann::json bar = Bar();
  // The "Control" text button from the definition comes first, then the four added ones.
  ASSERT_EQ(bar.size(), 5u);
  EXPECT_EQ((std::vector<int>{bar[1]["command"], bar[2]["command"], bar[3]["command"]}),
            (std::vector<int>{0, 105, 108}));
  EXPECT_EQ(bar[3]["image"], 16);
  // Image 16 is the right half of the two-image bitmap: yellow.
  nlohmann::json at = Centre(bar[3]["rect"]);
  PumpPendingMessages();
  // Screen pixels have a zero top byte, so that byte is masked off the bitmap's colour before
  // comparing.
  EXPECT_EQ(ComposeScreen()[at[1].get<int>() * kScreenWidth + at[0].get<int>()], kYellow & 0xFFFFFF);
  for (int i : {1, 2, 3, 4}) TapScreen(Centre(bar[i]["rect"]));  // separator, 105, 108, disabled
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{105, 0}, {108, 0}}));
  EnableWindow(parent_, false);  // as under a message box
  TapScreen(Centre(bar[2]["rect"]));
  // The log was not cleared, so a count still at 2 means the tap under the disabled parent sent
  // nothing.
  EXPECT_EQ(Commands().size(), 2u);
}

// The release of the opening tap arrives while the menu runs, as it does
// from a script; it must not count as a tap on "Control".
TEST_F(ShellTest, MenuOpensAboveTheBarAndChoosingAnItemSendsItsCommand) {
  // Static, so that the hook, a lambda without captures, can use it.
  static nlohmann::json control;
  control = Centre(Bar()[0]["rect"]);
  g_openMenu = nullptr;
  g_taps.clear();
  // The first idle call records the menu, notes where "Exit" is and queues the release of the
  // opening tap. The tap on "Exit" waits for the next idle call, so a menu that wrongly closes on
  // that release never sends kExit.
  SetIdleHook([] {
    if (g_openMenu.is_null()) {
      g_openMenu = CollectState()["menu"];
      for (const auto& item : g_openMenu)
        if (item["text"] == "Exit") g_taps.push_back(Centre(item["rect"]));
      InjectPointer(WM_LBUTTONUP, control[0], control[1]);
      return;
    }
    TapFromIdle();
  });
  InjectPointer(WM_LBUTTONDOWN, control[0], control[1]);
  // This returns only when the menu has closed; both idle steps happen inside it.
  PumpPendingMessages();
  ASSERT_EQ(g_openMenu.size(), 3u);
  EXPECT_EQ(g_openMenu[0]["text"], "About");
  EXPECT_EQ(g_openMenu[0]["command"], kAbout);
  EXPECT_EQ(g_openMenu[1]["command"], 0) << "the separator";
  EXPECT_EQ(g_openMenu[2]["rect"][3], 294) << "the menu's bottom meets the bar";
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{kExit, 0}}));
  EXPECT_TRUE(CollectState()["menu"].is_null());
}

// A tap outside the open menu only closes it: neither its press nor its
// release reaches the window under it, also when both are queued at once.
TEST_F(ShellTest, TapElsewhereOnlyClosesTheMenu) {
  Window button = Make(kButtonClass, u"Play", BS_PUSHBUTTON, {100, 100, 140, 117}, 1004);
  ASSERT_NE(button, nullptr);
  nlohmann::json control = Bar()[0];
  // Three places: the middle of the Play button, whose rows 100 to 117 lie 26 lower on the screen,
  // bare parent area, and "Control" itself, where the tap must close the menu and not open it
  // again.
  for (const nlohmann::json& at :
       {nlohmann::json({120, 26 + 108}), nlohmann::json({20, 26 + 50}), Centre(control["rect"])}) {
    SCOPED_TRACE(at.dump());
    g_log.clear();
    g_openMenu = nullptr;
    g_taps = {at};
    SetIdleHook(TapFromIdle);
    TapScreen(Centre(control["rect"]));
    SetIdleHook(nullptr);
    EXPECT_EQ(g_openMenu.size(), 3u);
    EXPECT_TRUE(g_taps.empty());
    EXPECT_TRUE(CollectState()["menu"].is_null());
    EXPECT_TRUE(Commands().empty()) << "the tap went on to the button";
    EXPECT_TRUE(Got(parent_, WM_LBUTTONDOWN).empty());
    EXPECT_TRUE(Got(parent_, WM_LBUTTONUP).empty());
  }
  // The next tap is delivered as usual.
  TapScreen({120, 26 + 108});
  // One click and no more: the log was last cleared before the final round, so this also shows
  // that no earlier tap was held back and delivered late.
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{1004, BN_CLICKED}}));
}

TEST_F(ShellTest, AcceleratorsTranslateExactlyTheirKeysForTheTarget) {
  AccelTable* table = LoadAccelerators(3);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(LoadAccelerators(99), nullptr);
  struct Case {
    uint32_t message;
    WParam key;
    LParam modifiers;
    int command;  // 0: not translated
  };
  // The modifiers must match exactly: Ctrl+A is translated, but neither plain A nor Ctrl+Shift+A.
  // Key releases and characters are not translated even with the right key and modifier.
  const Case cases[] = {
      {WM_KEYDOWN, 'A', kModCtrl, kAbout},
      {WM_KEYDOWN, 'Q', kModCtrl, kQuit},
      {WM_KEYDOWN, 'A', 0, 0},
      {WM_KEYDOWN, 'A', kModCtrl | kModShift, 0},
      {WM_KEYUP, 'Q', kModCtrl, 0},
      {WM_CHAR, 'a', kModCtrl, 0},
  };
  for (const Case& c : cases) {
    g_log.clear();
    Message m{parent_, c.message, c.key, c.modifiers, 0};
    EXPECT_EQ(TranslateAccelerator(parent_, table, &m), c.command != 0) << c.key << " " << c.modifiers;
    std::vector<Logged> got = Got(parent_, WM_COMMAND);
    if (c.command == 0) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    // The high word 1 marks a command from an accelerator; the toolbar buttons and the menu send 0
    // there.
    EXPECT_EQ(got[0].wParam, MakeWParam(uint16_t(c.command), 1));
  }
}

// A full-screen dialog covers the bar's rows, so the bar steps aside meanwhile.
intptr_t FullScreenProc(Window dialog, uint32_t message, WParam wParam, LParam) {
  if (message == WM_INITDIALOG) {
    FullScreenDialogInfo info{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
    InitFullScreenDialog(&info);
    return 1;
  }
  if (message != WM_COMMAND || LowWord(wParam) != IDOK) return 0;
  EndDialog(dialog, IDOK);
  return 1;
}

TEST_F(ShellTest, FullScreenDialogHidesTheBarUntilItEnds) {
  // It starts as true so that the test fails if the hook never runs.
  static bool shownMeanwhile = true;
  static Window bar = nullptr;
  static int idleCalls = 0;
  bar = bar_;
  // Statics outlive the test, so the count and the bar are set again in case the test is repeated
  // in one process.
  idleCalls = 0;
  SetIdleHook([] {
    shownMeanwhile = IsWindowVisible(bar);
    // The first call taps Done; a second call means the dialog is still running after that tap.
    if (++idleCalls > 1) {
      ADD_FAILURE() << "Done did not end the dialog";
      PostQuitMessage(0);
      return;
    }
    // The point is near the right end of the 26-row top bar, halfway down it, where the Done
    // button is.
    InjectPointer(WM_LBUTTONDOWN, 225, 13);
    InjectPointer(WM_LBUTTONUP, 225, 13);
  });
  // The dialog has no controls of its own, so the IDOK must come from the Done button.
  const DialogResource empty = {1, 0x80C00040, 0, 0, 0, 145, 178, u"Help", 8, u"System", nullptr, 0};
  EXPECT_EQ(DialogBoxIndirectParam(&empty, parent_, FullScreenProc, 0), IDOK);
  EXPECT_FALSE(shownMeanwhile);
  EXPECT_TRUE(IsWindowVisible(bar_));
}

}  // namespace
