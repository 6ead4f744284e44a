// Start-up, the layout, closing, the About box and the creation failures.
#include <gtest/gtest.h>

#include <set>

#include "resources/ids.h"
#include "tests/e2e/e2e.h"

using nlohmann::json;

namespace {

TEST(StartUp, MainWindowPanelStripAndDefaultPatch) {
  const json& s = PlainStartState();
  json main = WindowOfClass(s, "ZELVATRO");
  ASSERT_TRUE(main.is_object());
  EXPECT_EQ(main["rect"], json({0, 26, 240, 320}));
  json panel = WindowOfClass(s, "SpeakerClass");
  ASSERT_TRUE(panel.is_object());
  EXPECT_EQ(panel["parent"], main["id"]);
  EXPECT_EQ(panel["rect"], json({0, 26, 240, 112}));  // 240 by 86 at the client's top
  EXPECT_EQ(s["patch"]["moduleCount"], 6);
  EXPECT_EQ(s["patch"]["selected"], 0);
  EXPECT_EQ(s["panel"]["class"], "SpeakerClass");
  // No box is up, and the output is already open but paused: the start opens the device without
  // playing the patch.
  EXPECT_TRUE(s["modal"].is_null());
  EXPECT_EQ(s["audio"]["outputOpen"], true);
  EXPECT_EQ(s["audio"]["outputPaused"], true);
}

TEST(StartUp, ToolbarButtonsInOrderWithTheirImages) {
  json commands, images;
  for (const auto& b : PlainStartState()["menubar"]) {
    // The Control menu's entry is passed over, while the entry with command 0 keeps its place in
    // the order but gives no image. That is why eight commands stand against seven images.
    if (b["command"] == IDM_CONTROL) continue;
    commands.push_back(b["command"]);
    if (b["command"] != 0) images.push_back(b["image"]);
  }
  EXPECT_EQ(commands, json({0, ID_DELETE, ID_ADD_MICROPHONE, ID_ADD_OSCILLATOR, ID_ADD_NOISE, ID_ADD_VOLUME,
                            ID_ADD_ADDER, ID_ADD_MULTIPLIER}));
  EXPECT_EQ(images, json({5, 15, 16, 17, 18, 19, 20}));
}

TEST(StartUp, DiagramFrameStartsBelowThePanelStrip) {
  std::string png = TempPath("start.png");
  RunResult run = RunZelvatro("screenshot " + png + "\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Image shot = LoadPng(png);
  ASSERT_EQ(shot.width, 240);
  const uint32_t red = 0xFF0000;
  // Both ends of row 113 and a point 100 rows down column 0 must be red. The row above must not
  // be, which pins the frame's top edge to exactly that row.
  EXPECT_EQ(shot.at(0, kDiagramScreenTop), red);
  EXPECT_EQ(shot.at(239, kDiagramScreenTop), red);
  EXPECT_EQ(shot.at(0, kDiagramScreenTop + 100), red);
  EXPECT_NE(shot.at(0, kDiagramScreenTop - 1), red);
}

// The Control menu's items, read from a run that opens the menu.
json ControlMenu() {
  json control;
  for (const auto& b : PlainStartState()["menubar"])
    if (b["command"] == IDM_CONTROL) control = b;
  // The button's place comes from the plain start, so the tap fits only a fresh run, where nothing
  // has changed the layout. A run without any state gives null, and a loop over null finds no
  // items.
  RunResult run = RunZelvatro(TapRect(control["rect"]) + "state -\n");
  return run.states.empty() ? json() : run.states[0]["menu"];
}

// Item rectangles exist only while the menu is open, so ControlMenu first runs the program to read
// them. The two taps returned then open the menu again in the caller's own run and hit the item.
// An unknown item marks the test as failed and adds nothing to the script.
std::string ChooseFromMenu(const std::string& item) {
  json control;
  for (const auto& b : PlainStartState()["menubar"])
    if (b["command"] == IDM_CONTROL) control = b;
  for (const auto& i : ControlMenu())
    if (i["text"] == item) return TapRect(control["rect"]) + TapRect(i["rect"]);
  ADD_FAILURE() << "no menu item " << item;
  return "";
}

TEST(Closing, CtrlQAndExitEndTheProgram) {
  for (const std::string& close : {std::string("key ctrl+q\n"), ChooseFromMenu("Exit")}) {
    RunResult run = RunZelvatro(close + "state -\n");
    EXPECT_EQ(run.exitCode, 0) << close << run.err;
    // The state line stands after the close, so any printed state means the script went on.
    // Together with exit code 0 this tells a normal end from a script that stopped with an error.
    EXPECT_TRUE(run.states.empty()) << close << ": the program ran on after closing";
  }
}

// A tap on a module while the menu is open closes the menu and nothing more:
// the selection stays and the module stays where it was.
TEST(ControlMenu, TapOnTheDiagramOnlyClosesIt) {
  json control;
  for (const auto& b : PlainStartState()["menubar"])
    if (b["command"] == IDM_CONTROL) control = b;
  const json& start = PlainStartState();
  std::string module = TapModule(start, 1);
  // Reuses the tap's point as the start of the drag: substr drops "tap" and the newline, so "tap
  // 50 60\n" leaves " 50 60" and the line becomes "drag 50 60 60 60 4".
  std::string drag = "drag" + module.substr(3, module.size() - 4) + " 60 60 4\n";
  // The menu is opened anew before the tap and before the drag, as each should close it. The last
  // tap comes with the menu closed and must select module 1, which proves that the point really
  // hits the module and the first two checks are not passing on a miss.
  RunResult run = RunZelvatro(TapRect(control["rect"]) + module + "state -\n" + TapRect(control["rect"]) +
                              drag + "state -\n" + module + "state -\n");
  ASSERT_EQ(run.states.size(), 3u) << run.err;
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(run.states[i]["menu"].is_null());
    EXPECT_EQ(run.states[i]["patch"]["selected"], 0);
    EXPECT_EQ(run.states[i]["caption"], "ZV - Speaker");
    EXPECT_EQ(run.states[i]["patch"]["modules"][1]["rect"], start["patch"]["modules"][1]["rect"]);
  }
  EXPECT_EQ(run.states[2]["patch"]["selected"], 1) << "the next tap selects as usual";
}

TEST(AboutBox, OpensFromKeyAndMenuAndClosesOnlyWithDone) {
  for (const std::string& open : {std::string("key ctrl+a\n"), ChooseFromMenu("About")}) {
    // The three states show the box open, after Escape and after Done. The second must equal the
    // first as a whole, and the third still has all six modules, so Done closes the box and not
    // the program.
    RunResult run = RunZelvatro(open + "state -\nkey escape\nstate -\n" + TapDone() + "state -\n");
    ASSERT_EQ(run.states.size(), 3u) << open << run.err;
    json box = run.states[0]["modal"];
    EXPECT_EQ(box["kind"], "dialog") << open;
    EXPECT_EQ(box["caption"], "About Zelvatro") << open;
    EXPECT_NE(box["text"].get<std::string>().find("Zelvatro Version 1.0"), std::string::npos);
    EXPECT_EQ(run.states[1]["modal"], box) << "Escape closed the About box";
    EXPECT_TRUE(run.states[2]["modal"].is_null());
    EXPECT_EQ(run.states[2]["patch"]["moduleCount"], 6);
  }
}

// Each failure shows its one box; dismissing it ends the program.
TEST(CreationFailure, ShowsOneBoxAndEnds) {
  struct Case {
    std::vector<std::string> args;
    const char* text;
  };
  const Case cases[] = {
      {{"--wave-fault", "no-output-device"}, "Unable to initialise Sound System"},
      {{"--wave-fault", "open-fails"}, "Unable to initialise Sound System"},
      {{"--wave-fault", "no-format"}, "Unable to initialise Sound System"},
      {{"--wave-fault", "prepare-fails=1,write-fails=0"}, "Unable to start playback"},
  };
  // The first dismissal should end the program, so the rest of the script is there to catch a
  // second box: it would show as a modal in a later state. The loop over later states therefore
  // starts at 1 and may have nothing to check.
  const std::string script = "state -\n" + DismissBox() + "state -\n" + DismissBox() + "state -\n";
  for (const Case& c : cases) {
    RunResult run = RunZelvatro(script, c.args);
    std::string name = c.args[1];
    EXPECT_EQ(run.exitCode, 0) << name << run.err;
    ASSERT_FALSE(run.states.empty()) << name << run.err;
    EXPECT_EQ(run.states[0]["modal"], json({{"kind", "messagebox"}, {"caption", "Error"}, {"text", c.text}}))
        << name;
    // No modules yet: the box comes up before the default patch is made.
    EXPECT_EQ(run.states[0]["patch"]["moduleCount"], 0) << name;
    for (size_t i = 1; i < run.states.size(); ++i)
      EXPECT_TRUE(run.states[i]["modal"].is_null()) << name << ": a second box";
  }
}

// Every allocation the start makes is failed once in turn. The audio rings
// make do with fewer buffers, so a run either starts normally or shows
// exactly one "Unable to" box and ends cleanly.
TEST(CreationFailure, EachFailedAllocationShowsAtMostOneBox) {
  const std::string script = "state -\n" + DismissBox() + "state -\n" + DismissBox() + "state -\n";
  std::set<std::string> texts;
  constexpr int kStartAllocationsBound = 40;
  for (int n = 1; n <= kStartAllocationsBound; ++n) {
    RunResult run = RunZelvatro(script, {"--fail-alloc", std::to_string(n)});
    ASSERT_EQ(run.exitCode, 0) << n << run.err;
    ASSERT_FALSE(run.states.empty()) << n << run.err;
    json box = run.states[0]["modal"];
    // No box counts as a normal start, which must then have the complete default patch; a patch
    // with modules left out would fail here.
    if (box.is_null()) {
      EXPECT_EQ(run.states[0]["patch"]["moduleCount"], 6) << n;
      continue;
    }
    std::string text = box["text"];
    // rfind from position 0 can match only at the very beginning, so this tests the prefix.
    EXPECT_EQ(text.rfind("Unable to", 0), 0u) << n << ": " << text;
    texts.insert(text);
    for (size_t i = 1; i < run.states.size(); ++i)
      EXPECT_TRUE(run.states[i]["modal"].is_null()) << n << ": a second box";
  }
  // The loop alone would also pass if no allocation ever failed. These three texts, gathered over
  // all values of n, prove that failures did reach the sound system, the oscillators and the
  // speaker buffer.
  EXPECT_TRUE(texts.count("Unable to initialise Sound System"));
  EXPECT_TRUE(texts.count("Unable to create Oscillator Objects"));
  EXPECT_TRUE(texts.count("Unable to create Speaker Buffer"));
}

}  // namespace
