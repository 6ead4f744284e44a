// Message boxes and template dialogs: the modal loop, the disabled owner,
// the Done button, Escape and the `modal` state entry.
#include <deque>
#include <functional>
#include "platform/core/automation.h"
#include "platform/ui/dialog.h"
#include "platform/core/resources.h"
#include "tests/platform/controls_fixture.h"

namespace {

// What the idle hook does, one step each time the modal loop runs dry. When
// the steps are used up the loop is ended with a quit message and the test fails.
std::deque<std::function<void()>> g_steps;

// The step is taken off the queue before it runs, so while the last one is running the queue is
// already empty, and the next idle turn reports a loop that did not end.
void RunNextStep() {
  if (g_steps.empty()) {
    ADD_FAILURE() << "the modal loop is still running";
    PostQuitMessage(0);
    return;
  }
  auto step = g_steps.front();
  g_steps.pop_front();
  step();
}

// Takes screen coordinates. The two events are only injected here; the modal loop delivers them
// after the hook has returned.
void TapScreen(int x, int y) {
  InjectPointer(WM_LBUTTONDOWN, x, y);
  InjectPointer(WM_LBUTTONUP, x, y);
}

class ModalTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // Steps that a failed test left behind would otherwise run inside the next test's box.
    g_steps.clear();
    SetIdleHook(RunNextStep);
  }
  // With every box closed this is 1, the fixture's parent_ alone, so a higher count means that a
  // box or one of its controls has survived.
  size_t WindowCount() { return CollectState()["windows"].size(); }
};

TEST_F(ModalTest, MessageBoxDisablesItsOwnerAndTimersStillRun) {
  // The timer is due after 250 ms and the first step moves the clock on by 300, so it falls due
  // while the box is open.
  SetTimer(parent_, 101, 250);
  // Both start at values that the checks below reject, so a timer that does not tick inside the
  // box fails the test.
  nlohmann::json modalAtTick;
  bool enabledAtTick = true;
  g_react = [&](Window w, uint32_t m, WParam, LParam, LResult*) {
    if (w == parent_ && m == WM_TIMER) {
      modalAtTick = CollectState()["modal"];
      enabledAtTick = IsWindowEnabled(parent_);
    }
    // Returning false lets the message go on to its usual handling; this hook only looks.
    return false;
  };
  g_steps = {[] { StepClock(ClockNow() + 300); },
             [] { TapScreen(5, 40); },  // on the disabled owner, beside the box
             [] { InjectKey(VK_RETURN, 0, u'\r'); }};
  // The call blocks until the box is dismissed, so the three steps above run inside it, from the
  // idle hook.
  EXPECT_EQ(MessageBox(parent_, u"Only ONE Microphone is available!", u"Error", MB_OK), IDOK);
  EXPECT_EQ(modalAtTick, nlohmann::json({{"kind", "messagebox"},
                                         {"caption", "Error"},
                                         {"text", "Only ONE Microphone is available!"}}));
  EXPECT_FALSE(enabledAtTick);
  EXPECT_TRUE(Got(parent_, WM_LBUTTONDOWN).empty()) << "the owner took a tap";
  EXPECT_TRUE(IsWindowEnabled(parent_));
  EXPECT_TRUE(CollectState()["modal"].is_null());
  EXPECT_EQ(WindowCount(), 1u) << "the box is left over";
  // An empty queue shows that the box stayed open up to the Return key. Had the tap closed it, the
  // last step would still be waiting.
  EXPECT_TRUE(g_steps.empty());
}

TEST_F(ModalTest, MessageBoxClosesOnReturnEscapeOrItsOkButton) {
  const std::function<void()> dismissals[] = {
      [] { InjectKey(VK_RETURN, 0, u'\r'); },
      [] { InjectKey(VK_ESCAPE, 0, 27); },
      [] {
        // The button is looked up in the reported state and tapped at the centre of its rectangle,
        // so the test does not depend on where the box places it.
        nlohmann::json ok, state = CollectState();
        for (const auto& w : state["windows"])
          if (w["class"] == "BUTTON" && w["text"] == "OK") ok = w;
        // A failed ASSERT leaves only this lambda. The box then stays open with no steps left, and
        // RunNextStep ends its loop with a quit message.
        ASSERT_TRUE(ok.is_object());
        const auto& r = ok["rect"];
        TapScreen((r[0].get<int>() + r[2].get<int>()) / 2, (r[1].get<int>() + r[3].get<int>()) / 2);
      },
  };
  for (const auto& dismiss : dismissals) {
    g_steps = {[] { InjectKey('X', 0, u'x'); }, dismiss};  // other keys leave it open
    EXPECT_EQ(MessageBox(parent_, u"Unable to start playback", u"Error", MB_OK), IDOK);
    // If the X key had closed the box, the dismissal would still be in the queue here.
    EXPECT_TRUE(g_steps.empty());
    EXPECT_EQ(WindowCount(), 1u);
  }
}

TEST_F(ModalTest, QuitDuringAMessageBoxEndsItAndReachesTheOuterLoop) {
  g_steps = {[] { PostQuitMessage(3); }};
  MessageBox(parent_, u"text", u"Error", MB_OK);
  Message m;
  // The box's own loop has already met the quit. The next GetMessage must still return false with
  // code 3, or a program closed during a message box would stay in its main loop.
  EXPECT_FALSE(GetMessage(&m));
  EXPECT_EQ(m.wParam, 3u);
}

// A help-dialog-like template: three texts, a picture and a box that takes the tab key.
const DialogItemResource kItems[] = {
    {kStaticClass, u"Zelvatro Version 1.0", -1, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOPREFIX, 37, 10, 70, 8,
     0},
    {kStaticClass, u"Adder", -1, WS_CHILD | WS_VISIBLE | WS_GROUP, 37, 18, 70, 8, 0},
    {kStaticClass, u"The Adder module is used to add two signals together.", -1,
     WS_CHILD | WS_VISIBLE | WS_GROUP, 7, 31, 131, 57, 0},
    {kStaticClass, u"", -1, WS_CHILD | WS_VISIBLE | SS_BITMAP | WS_BORDER, 7, 7, 20, 20, 999},
    {kEditClass, u"", 1003, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 7, 150, 50, 12, 0},
};
// The position and size are in dialog units, not pixels. The last number is the count of entries
// in kItems and has to change with that array.
const DialogResource kHelp = {
    104, 0x80C00040, WS_EX_CAPTIONOKBTN, 0, 0, 145, 178, u"About the Adder Module", 8, u"System", kItems, 5};

// The fixture does not clear this log, so a test that reads it has to empty it first.
std::vector<Logged> g_dialogLog;
LParam g_initParam = 0;

// Logs each message before acting on it. A result of 1 marks the message as handled, 0 leaves it
// to the dialog's default handling.
intptr_t TestDialogProc(Window dialog, uint32_t message, WParam wParam, LParam lParam) {
  g_dialogLog.push_back({dialog, message, wParam, lParam});
  switch (message) {
    case WM_INITDIALOG: {
      g_initParam = lParam;
      FullScreenDialogInfo info{SHIDIM_FLAGS, dialog,
                                SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN};
      EXPECT_TRUE(InitFullScreenDialog(&info));
      // A nonzero answer to WM_INITDIALOG asks for the default focus: the first control with
      // WS_TABSTOP, which in kItems is the box with id 1003.
      return 1;
    }
    case WM_COMMAND:
      // The 77 becomes the return value of DialogBoxIndirectParam, which tells this way of closing
      // from a failure (-1).
      if (LowWord(wParam) == IDOK) EndDialog(dialog, 77);
      return 1;  // IDCANCEL is ignored
    default: return 0;
  }
}

// Escape reaches the procedure as a WM_COMMAND with IDCANCEL in its low word. Each comparison adds
// 0 or 1 to the sum.
int Cancels() {
  int n = 0;
  for (const Logged& l : g_dialogLog) n += l.message == WM_COMMAND && LowWord(l.wParam) == IDCANCEL;
  return n;
}

TEST_F(ModalTest, FullScreenDialogIgnoresEscapeAndEndsWithDone) {
  g_dialogLog.clear();
  nlohmann::json open;
  // Escape is only injected in the first step. Its effect can be checked in the second, once the
  // loop has delivered it and run dry again.
  g_steps = {[&] {
               open = CollectState();
               InjectKey(VK_ESCAPE, 0, 27);
             },
             [&] {
               EXPECT_EQ(Cancels(), 1);
               EXPECT_FALSE(CollectState()["modal"].is_null()) << "Escape closed it";
               // This point lies in the top bar, above y = 26 where the dialog begins, on the Done
               // button that InitFullScreenDialog asked for.
               TapScreen(225, 13);
             }};
  EXPECT_EQ(DialogBoxIndirectParam(&kHelp, parent_, TestDialogProc, 42), 77);
  EXPECT_EQ(g_initParam, 42);
  EXPECT_EQ(open["modal"], nlohmann::json({{"kind", "dialog"},
                                           {"caption", "About the Adder Module"},
                                           {"text",
                                            "Zelvatro Version 1.0\nAdder\n"
                                            "The Adder module is used to add two signals together."}}));
  EXPECT_EQ(open["caption"], "About the Adder Module");
  nlohmann::json dialog;
  for (const auto& w : open["windows"])
    if (w["text"] == "About the Adder Module") dialog = w;
  EXPECT_EQ(dialog["rect"], nlohmann::json({0, 26, 240, 320}));
  nlohmann::json block, box;
  for (const auto& w : open["windows"]) {
    // A search that may match only at position 0 is a test for a prefix, so this picks the long
    // text and not the "Adder" line.
    if (w["text"].get<std::string>().rfind("The Adder", 0) == 0) block = w;
    if (w["control"] == 1003) box = w;
  }
  // The template's 7, 31, 131 and 57 units become 11, 51, 216 and 94 pixels. The 26 is the
  // dialog's own top edge on the screen.
  EXPECT_EQ(block["rect"], nlohmann::json({11, 26 + 51, 11 + 216, 26 + 51 + 94}));  // (7, 31) 131 x 57
  EXPECT_EQ(open["focus"], box["id"]) << "the default focus";
  // The dialog asks its own procedure for its colours, and its controls ask it for theirs.
  bool dialogColour = false, staticColour = false;
  for (const Logged& l : g_dialogLog) {
    // lParam names the window whose colours are wanted: the dialog itself in the first case, one
    // of its controls in the second. The message goes to the dialog both times.
    dialogColour |= l.message == WM_CTLCOLORDLG && l.lParam == WindowParam(l.window);
    staticColour |= l.message == WM_CTLCOLORSTATIC && l.lParam != WindowParam(l.window);
  }
  EXPECT_TRUE(dialogColour);
  EXPECT_TRUE(staticColour);
  EXPECT_TRUE(IsWindowEnabled(parent_));
  EXPECT_EQ(WindowCount(), 1u);
  // The template's 145 x 178 units are thus 240 x 294 pixels, the whole screen below the top bar.
  EXPECT_EQ(DialogUnitsToPixelsX(145), 240);
  EXPECT_EQ(DialogUnitsToPixelsY(178), 294);
}

intptr_t EndAtOnce(Window dialog, uint32_t message, WParam, LParam) {
  if (message == WM_INITDIALOG) EndDialog(dialog, 5);
  return 0;
}

TEST_F(ModalTest, DialogEndedDuringItsInitialisationNeverRuns) {
  // No steps are queued, so a modal loop that ran dry even once would fail the test through
  // RunNextStep.
  EXPECT_EQ(DialogBoxIndirectParam(&kHelp, parent_, EndAtOnce, 0), 5);
  EXPECT_EQ(WindowCount(), 1u);
}

TEST_F(ModalTest, BadTemplatesFailWithoutLeavingWindows) {
  const DialogItemResource unknown[] = {{u"NoSuchClass", u"", -1, WS_VISIBLE, 0, 0, 10, 10, 0}};
  const DialogResource bad = {1, 0x80C00040, 0, 0, 0, 50, 50, u"Bad", 8, u"System", unknown, 1};
  // The count promises three items but there is no array to read them from.
  const DialogResource missingItems = {1, 0x80C00040, 0, 0, 0, 50, 50, u"Bad", 8, u"System", nullptr, 3};
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, parent_, TestDialogProc, 0), -1);
  EXPECT_EQ(DialogBoxIndirectParam(&bad, parent_, TestDialogProc, 0), -1);
  EXPECT_EQ(DialogBoxIndirectParam(&missingItems, parent_, TestDialogProc, 0), -1);
  EXPECT_EQ(DialogBoxIndirectParam(&kHelp, parent_, nullptr, 0), -1);
  EXPECT_EQ(WindowCount(), 1u);
  // An owner left disabled after a failed call would take no more taps.
  EXPECT_TRUE(IsWindowEnabled(parent_));
}

}  // namespace
