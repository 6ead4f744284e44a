// What all seven panels share: caption, Play and Help buttons, outline,
// colours, and the Play/Stop sequence.
#include <cstring>

#include "fixture.h"
#include "panels/automation.h"
#include "panels/panels.h"
#include "platform/core/automation.h"
#include "platform/core/frontend.h"
#include "platform/core/paint.h"
#include "platform/core/resources.h"
#include "platform/core/window.h"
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
  for (Point p : {Point{0, 0}, Point{239, 0}, Point{239, 50}, Point{239, 85}, Point{120, 85}, Point{0, 85},
                  Point{0, 50}}) {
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
    Brush* brush = reinterpret_cast<Brush*>(
        SendMessage(g_panel, message, reinterpret_cast<WParam>(surface), WindowParam(Child(IDC_PLAY))));
    EXPECT_EQ(GetBrushColor(brush), GetParam().background == kWhite ? kWhite : kBlack);
    EXPECT_EQ(SetTextColor(surface, 0), GetParam().text);
    EXPECT_EQ(SetBkColor(surface, untouched), GetParam().setsBackground ? GetParam().background : untouched);
    EXPECT_EQ(SelectFont(surface, GetSystemFont()), g_smallFont);
  }
  DeleteSurface(surface);
}

// Play restarts the output on a fresh evaluation of the patch as it stands.
TEST_P(FrameTest, PlayEvaluatesThenRestartsAndStopOnlyPauses) {
  Open(GetParam().index);
  g_modules[kVolume4].param = 73;  // a change no evaluation has seen yet
  SendCommand(IDC_PLAY);
  EXPECT_TRUE(g_playing);
  EXPECT_TRUE(doubles::g_outputRunning);
  EXPECT_TRUE(doubles::g_restartedFresh) << "the output restarted on a stale block";
  EXPECT_EQ(Heard(kVolume4).param, 73);
  EXPECT_EQ(Text(Child(IDC_PLAY)), "Stop");
  const int evaluations = doubles::g_evaluations;
  SendCommand(IDC_PLAY);
  EXPECT_FALSE(g_playing);
  EXPECT_FALSE(doubles::g_outputRunning);
  EXPECT_EQ(doubles::g_evaluations, evaluations) << "Stop evaluated";
  EXPECT_EQ(Text(Child(IDC_PLAY)), "Play");
}

TEST_P(FrameTest, PlayOnAnIncompletePatchLeavesDots) {
  Open(GetParam().index);
  doubles::g_incomplete = true;
  SendCommand(IDC_PLAY);
  EXPECT_FALSE(g_playing);
  EXPECT_FALSE(doubles::g_outputRunning);
  EXPECT_EQ(Text(Child(IDC_PLAY)), "....");
  // Pressed again it plays once the patch is whole.
  doubles::g_incomplete = false;
  SendCommand(IDC_PLAY);
  EXPECT_TRUE(g_playing);
  EXPECT_TRUE(doubles::g_outputRunning);
  EXPECT_TRUE(doubles::g_restartedFresh);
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
    default: ADD_FAILURE() << "the help dialog is still open"; PostQuitMessage(0);
  }
}

TEST_P(FrameTest, HelpShowsTheKindsDialogUntilDone) {
  SetProgramResources(ProgramResources());
  Open(GetParam().index);
  const int evaluations = doubles::g_evaluations;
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
  EXPECT_EQ(doubles::g_evaluations, evaluations);
  EXPECT_FALSE(g_playing);
  EXPECT_FALSE(doubles::g_outputRunning);
}

TEST_P(FrameTest, UnknownCommandIsAnsweredZero) {
  Open(GetParam().index);
  const int evaluations = doubles::g_evaluations;
  EXPECT_EQ(SendMessage(g_panel, WM_COMMAND, 4242, 0), 0);
  EXPECT_EQ(doubles::g_evaluations, evaluations);
  EXPECT_FALSE(g_playing);
  EXPECT_EQ(Text(Child(IDC_PLAY)), "Play");
}

// Ink pixels of a text drawn alone in the small font, with nothing to clip it.
static int InkOfText(const std::u16string& text) {
  Surface* screen = GetSurface(nullptr);
  Surface* surface = CreateCompatibleSurface(screen);
  ReleaseSurface(nullptr, screen);
  Bitmap* bitmap = CreateCompatibleBitmap(surface, 200, 20);
  Bitmap* initial = SelectBitmap(surface, bitmap);
  FillRect(surface, {0, 0, 200, 20}, GetStockBrush(StockBrush::White));
  SelectFont(surface, g_smallFont);
  SetTextColor(surface, Rgb(255, 0, 0));
  SetBkMode(surface, TRANSPARENT);
  TextOut(surface, 2, 2, text.c_str(), int(text.size()));
  int n = 0;
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 200; x++) n += GetPixel(surface, x, y) == Rgb(255, 0, 0);
  SelectBitmap(surface, initial);
  DeleteBitmap(bitmap);
  DeleteSurface(surface);
  return n;
}

static std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Every text in the small font is whole at scale 1: its control shows as many
// ink pixels, where no sibling lies over it, as the text has drawn alone. The
// labels sit right of a radio's circle, inside a button's frame, and a label
// beside Play and Help ends where they begin.
TEST_P(FrameTest, EveryLabelIsWholeInItsControl) {
  Open(GetParam().index);
  const Color ink = GetParam().text;
  int labels = 0;
  nlohmann::json state = CollectState();
  for (const nlohmann::json& w : state["windows"]) {
    if (w["parent"] != uintptr_t(g_panel) || w["text"] == "") continue;
    int id = w["control"];
    bool button = w["class"] == "BUTTON", frame = id == IDC_PLAY || id == IDC_HELP;
    if (!button && id != 0) continue;  // the number boxes keep their own font
    Point a = ScreenToClient(main_, {w["rect"][0], w["rect"][1]});
    Point b = ScreenToClient(main_, {w["rect"][2], w["rect"][3]});
    Rect area{a.x, a.y, b.x, b.y};
    if (frame) area = {a.x + 2, a.y + 2, b.x - 2, b.y - 2};
    if (button && !frame) area.left += 15;  // the radio's circle
    if (!frame && area.top < 37) area.right = std::min(area.right, int32_t(198));
    int shown = 0;
    for (int y = area.top; y < area.bottom; y++)
      for (int x = area.left; x < area.right; x++) shown += Pixel(x, y) == ink;
    std::string text = w["text"];
    EXPECT_EQ(shown, InkOfText(Widen(text))) << text;
    labels++;
  }
  EXPECT_GE(labels, 2);
}

// The incomplete patch's "....": four dots, none of them more than 2 by 2.
TEST_P(FrameTest, DotsShowAsDots) {
  Open(GetParam().index);
  SetWindowText(Child(IDC_PLAY), u"....");
  PumpPendingMessages();
  const Color ink = GetParam().text;
  std::vector<Rect> dots;  // bounding boxes of 8-connected ink
  // Inside the button's frame, panel coordinates (198 + x, 2 + y).
  constexpr int kLeft = 2, kTop = 2, kRight = 38, kBottom = 15;
  std::vector<std::vector<bool>> seen(kBottom, std::vector<bool>(kRight, false));
  for (int y = kTop; y < kBottom; y++)
    for (int x = kLeft; x < kRight; x++) {
      if (seen[y][x] || Pixel(198 + x, 2 + y) != ink) continue;
      Rect box{x, y, x + 1, y + 1};
      std::vector<Point> todo{{x, y}};
      seen[y][x] = true;
      while (!todo.empty()) {
        Point p = todo.back();
        todo.pop_back();
        box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x + 1),
               std::max(box.bottom, p.y + 1)};
        for (int dy = -1; dy <= 1; dy++)
          for (int dx = -1; dx <= 1; dx++) {
            int nx = p.x + dx, ny = p.y + dy;
            if (nx < kLeft || nx >= kRight || ny < kTop || ny >= kBottom || seen[ny][nx]) continue;
            if (Pixel(198 + nx, 2 + ny) != ink) continue;
            seen[ny][nx] = true;
            todo.push_back({nx, ny});
          }
      }
      dots.push_back(box);
    }
  ASSERT_EQ(dots.size(), 4u);
  for (const Rect& d : dots) {
    EXPECT_LE(d.right - d.left, 2);
    EXPECT_LE(d.bottom - d.top, 2);
  }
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

// The Speaker panel's trace and the Oscillator's boxes (through their change
// notifications) show a fresh evaluation when they open; the other panels
// show the blocks as they are.
TEST_F(FrameStateTest, EvaluationsWhenPanelsOpen) {
  struct Case {
    int index;
    bool evaluates;
  };
  for (Case c : {Case{kSpeaker, true}, Case{kOsc4, true}, Case{kAdder, false}, Case{kMultiplier, false},
                 Case{kNoise, false}, Case{kMicrophone, false}, Case{kVolume4, false}}) {
    SCOPED_TRACE(c.index);
    std::memset(doubles::g_heard, 0, sizeof doubles::g_heard);
    g_modules[kOsc4].param = 4 + c.index;  // a change only an evaluation sees
    Open(c.index);
    EXPECT_EQ(Heard(kOsc4).param, c.evaluates ? 4 + c.index : 0);
  }
}
