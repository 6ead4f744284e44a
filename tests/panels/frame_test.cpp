// What all seven panels share: caption, Play and Help buttons, outline,
// colours, and the Play/Stop sequence.
#include "fixture.h"
#include "panels/automation.h"
#include "panels/panels.h"
#include "platform/automation.h"
#include "platform/frontend.h"
#include "platform/paint.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "resources/ids.h"
#include "resources/resources.h"

struct Kind {
  int index;
  const char* caption;
  Color text;
  bool setsBackground;
  Color background;
  const char* help;  // the caption of its help dialog
};
const Kind kKinds[] = {
    {kSpeaker, "ZV - Speaker", Rgb(255, 255, 0), true, kBlack, "About the Speaker Module"},
    {kOsc600, "ZV - Oscillator", kBlack, true, kWhite, "About the Oscillator Module"},
    {kAdder, "ZV - Adder", Rgb(255, 255, 0), true, kBlack, "About the Adder Module"},
    {kMultiplier, "ZV - Multiplier", Rgb(255, 255, 0), true, kBlack, "About the Multiplier Module"},
    {kNoise, "ZV - Noise", Rgb(255, 255, 0), false, 0, "About the Noise Module"},
    {kMicrophone, "ZV - Microphone", Rgb(255, 255, 0), false, 0, "About the Microphone Module"},
    {kVolume4, "ZV - Volume Control", Rgb(255, 255, 0), false, 0, "About the Volume Module"},
};

class FrameTest : public PanelTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(FrameTest, CaptionButtonsAndOutline) {
  Open(GetParam().index);
  char16_t caption[100] = {};
  GetWindowText(main_, caption, 100);
  EXPECT_EQ(Narrow(caption), GetParam().caption);
  Rect play = ControlRect(Child(IDC_PLAY)), help = ControlRect(Child(IDC_HELP));
  EXPECT_EQ((std::vector<int>{play.left, play.top, play.right, play.bottom}),
            (std::vector<int>{198, 2, 238, 19}));
  EXPECT_EQ((std::vector<int>{help.left, help.top, help.right, help.bottom}),
            (std::vector<int>{198, 20, 238, 37}));
  EXPECT_EQ(Text(Child(IDC_PLAY)), "Play");
  EXPECT_EQ(Text(Child(IDC_HELP)), "Help");
  // Row 0 between the edges lies under the Oscillator's sliders.
  for (Point p : {Point{0, 0}, Point{239, 0}, Point{239, 50}, Point{239, 85},
                  Point{120, 85}, Point{0, 85}, Point{0, 50}}) {
    EXPECT_EQ(Pixel(p.x, p.y), kGreen) << p.x << "," << p.y;
  }
}

TEST_P(FrameTest, ControlColours) {
  Open(GetParam().index);
  Surface* screen = GetSurface(nullptr);
  Surface* surface = CreateCompatibleSurface(screen);
  ReleaseSurface(nullptr, screen);
  const Color untouched = Rgb(1, 2, 3);
  SetBkColor(surface, untouched);
  SelectFont(surface, GetSystemFont());
  for (uint32_t message : {WM_CTLCOLORBTN, WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC, WM_CTLCOLORDLG}) {
    SCOPED_TRACE(message);
    Brush* brush = reinterpret_cast<Brush*>(SendMessage(
        g_panel, message, reinterpret_cast<WParam>(surface), WindowParam(Child(IDC_PLAY))));
    EXPECT_EQ(GetBrushColor(brush), GetParam().background == kWhite ? kWhite : kBlack);
    EXPECT_EQ(SetTextColor(surface, 0), GetParam().text);
    EXPECT_EQ(SetBkColor(surface, untouched),
              GetParam().setsBackground ? GetParam().background : untouched);
    EXPECT_EQ(SelectFont(surface, GetSystemFont()), g_smallFont);
  }
  DeleteSurface(surface);
}

TEST_P(FrameTest, PlayEvaluatesThenRestartsAndStopOnlyPauses) {
  Open(GetParam().index);
  Calls();
  SendCommand(IDC_PLAY);
  EXPECT_EQ(Calls(), "evaluate,restart");
  EXPECT_TRUE(g_playing);
  EXPECT_EQ(Text(Child(IDC_PLAY)), "Stop");
  SendCommand(IDC_PLAY);
  EXPECT_EQ(Calls(), "pause");
  EXPECT_FALSE(g_playing);
  EXPECT_EQ(Text(Child(IDC_PLAY)), "Play");
}

TEST_P(FrameTest, PlayOnAnIncompletePatchLeavesDots) {
  Open(GetParam().index);
  Calls();
  doubles::g_incomplete = true;
  SendCommand(IDC_PLAY);
  EXPECT_EQ(Calls(), "evaluate,halt,pause");
  EXPECT_FALSE(g_playing);
  EXPECT_EQ(Text(Child(IDC_PLAY)), "....");
  // Pressed again it plays once the patch is whole.
  doubles::g_incomplete = false;
  SendCommand(IDC_PLAY);
  EXPECT_EQ(Calls(), "evaluate,restart");
  EXPECT_EQ(Text(Child(IDC_PLAY)), "Stop");
}

TEST_P(FrameTest, OpensShowingStopWhilePlaying) {
  g_playing = true;
  Open(GetParam().index);
  EXPECT_EQ(Text(Child(IDC_PLAY)), "Stop");
}

// The idle hook of the modal loop: Escape first, which must not close the
// dialog, then the top bar's Done button; a third turn means it never closed.
static int g_helpTurn = 0;
static nlohmann::json g_helpOpen, g_helpAfterEscape;
static void DriveHelpDialog() {
  switch (g_helpTurn++) {
    case 0:
      g_helpOpen = CollectState()["modal"];
      InjectKey(VK_ESCAPE, 0, 27);
      break;
    case 1:
      g_helpAfterEscape = CollectState()["modal"];
      InjectPointer(WM_LBUTTONDOWN, 225, 13);
      InjectPointer(WM_LBUTTONUP, 225, 13);
      break;
    default:
      ADD_FAILURE() << "the help dialog is still open";
      PostQuitMessage(0);
  }
}

TEST_P(FrameTest, HelpShowsTheKindsDialogUntilDone) {
  SetProgramResources(ProgramResources());
  Open(GetParam().index);
  Calls();
  g_helpTurn = 0;
  SetIdleHook(DriveHelpDialog);
  SendCommand(IDC_HELP);
  SetIdleHook(nullptr);
  SetProgramResources(nullptr);
  EXPECT_EQ(g_helpOpen["kind"], "dialog");
  EXPECT_EQ(g_helpOpen["caption"], GetParam().help);
  EXPECT_EQ(g_helpAfterEscape, g_helpOpen) << "Escape closed it";
  EXPECT_EQ(g_helpTurn, 2);
  EXPECT_TRUE(CollectState()["modal"].is_null());
  EXPECT_EQ(Calls(), "");
}

TEST_P(FrameTest, UnknownCommandIsAnsweredZero) {
  Open(GetParam().index);
  Calls();
  EXPECT_EQ(SendMessage(g_panel, WM_COMMAND, 4242, 0), 0);
  EXPECT_EQ(Calls(), "");
}

INSTANTIATE_TEST_SUITE_P(Panels, FrameTest, ::testing::ValuesIn(kKinds));

using FrameStateTest = PanelTest;

TEST_F(FrameStateTest, StateNamesThePanelAndItsPlayText) {
  nlohmann::json state;
  PanelStateJson(state);
  EXPECT_TRUE(state["panel"]["class"].is_null());
  EXPECT_TRUE(state["panel"]["play"].is_null());
  Open(kNoise);
  SendCommand(IDC_PLAY);
  PanelStateJson(state);
  EXPECT_EQ(state["panel"]["class"], "NoiseClass");
  EXPECT_EQ(state["panel"]["play"], "Stop");
}

// Only the Speaker panel evaluates when it opens; the Oscillator's evaluations
// come from its number boxes' change notifications.
TEST_F(FrameStateTest, EvaluationsWhenPanelsOpen) {
  struct Case {
    int index;
    const char* calls;
  };
  for (Case c : {Case{kSpeaker, "evaluate"}, Case{kOsc4, "evaluate,evaluate"}, Case{kAdder, ""},
                 Case{kMultiplier, ""}, Case{kNoise, ""}, Case{kMicrophone, ""},
                 Case{kVolume4, ""}}) {
    Calls();
    Open(c.index);
    EXPECT_EQ(Calls(), c.calls) << c.index;
  }
}
