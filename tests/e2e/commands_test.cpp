// The toolbar commands end to end: adding with its limits, deleting links and
// modules, and the help dialog of every kind.
#include <gtest/gtest.h>

#include "resources/ids.h"
#include "tests/e2e/e2e.h"

using nlohmann::json;

namespace {

// Drives the program with text scripts of toolbar and diagram taps and checks the states it
// reports. Each "state -" line in a script yields one entry in run.states, so the indices in the
// expectations follow the order of those lines. Where a tap must hit a module, its position comes
// from PlainStartState or from an earlier run that made the same additions. Links are compared as
// module indices, which shift down when a lower module is deleted.
struct Kind {
  int command;  // 0: the Speaker, present from the start
  const char* name;
  const char* panelClass;
};
// The order matters: the tests below add these in turn, and the Microphone must stay last to get
// index 11.
const Kind kAddable[] = {
    {ID_ADD_ADDER, "Adder", "AdderClass"},
    {ID_ADD_MULTIPLIER, "Multiplier", "MultiplierClass"},
    {ID_ADD_OSCILLATOR, "Oscillator", "OscillatorClass"},
    {ID_ADD_NOISE, "Noise", "NoiseClass"},
    {ID_ADD_VOLUME, "Volume", "VolumeClass"},
    {ID_ADD_MICROPHONE, "Microphone", "MicrophoneClass"},
};

// The result refers into `run`, which must outlive it. at() throws on a missing state, so the
// tests assert the number of states first.
const json& Patch(const RunResult& run, size_t i) { return run.states.at(i)["patch"]; }
const json& Module(const RunResult& run, size_t i, int index) {
  return Patch(run, i)["modules"].at(size_t(index));
}

TEST(AddCommand, NewModuleIsSelectedAtTheDiagramMiddleAndHalts) {
  std::string script;
  for (const Kind& k : kAddable) script += TapToolbar(k.command) + "state -\n";
  RunResult run = RunZelvatro(script);
  ASSERT_EQ(run.states.size(), std::size(kAddable)) << run.err;
  for (size_t i = 0; i < std::size(kAddable); ++i) {
    // The start patch holds modules 0 to 5, so the first addition gets index 6 and the sixth gets
    // 11.
    int index = 6 + int(i);
    const json& m = Module(run, i, index);
    EXPECT_EQ(Patch(run, i)["moduleCount"], index + 1);
    EXPECT_EQ(Patch(run, i)["selected"], index);
    EXPECT_EQ(m["kind"], kAddable[i].name);
    // Centred on (240 / 2, 207 / 2).
    EXPECT_EQ(m["rect"], json({112, 95, 128, 111})) << kAddable[i].name;
    // -1 marks an input without a link. A kind that has no inputs passes with nothing to compare.
    for (const auto& in : m["inputs"]) EXPECT_EQ(in, -1);
    EXPECT_EQ(run.states[i]["panel"]["class"], kAddable[i].panelClass);
    EXPECT_EQ(run.states[i]["panel"]["play"], "....");
  }
  EXPECT_EQ(Patch(run, 5)["micModule"], 11);
}

// The first Microphone makes seven modules and the second is refused. State 0 shows the message
// box and state 1 the patch after it is dismissed.
TEST(AddCommand, TwentyModulesAndOneMicrophone) {
  std::string script = TapToolbar(ID_ADD_MICROPHONE) + TapToolbar(ID_ADD_MICROPHONE) + "state -\n" +
                       DismissBox() + "state -\n";
  // Thirteen Oscillators, 8 to 20, bring the count from 7 to exactly 20, so the next addition is
  // the first one over the limit.
  for (int i = 8; i <= 20; ++i) script += TapToolbar(ID_ADD_OSCILLATOR);
  script += "state -\n" + TapToolbar(ID_ADD_NOISE) + "state -\n" + DismissBox() +
            TapToolbar(ID_ADD_MICROPHONE) + "state -\n" + DismissBox() + "state -\n";
  RunResult run = RunZelvatro(script);
  ASSERT_EQ(run.states.size(), 6u) << run.err;
  EXPECT_EQ(run.states[0]["modal"]["text"], "Only ONE Microphone is available!");
  EXPECT_EQ(run.states[0]["modal"]["caption"], "Error");
  EXPECT_TRUE(run.states[1]["modal"].is_null());
  EXPECT_EQ(Patch(run, 1)["moduleCount"], 7);
  EXPECT_EQ(Patch(run, 2)["moduleCount"], 20);
  EXPECT_EQ(run.states[3]["modal"]["text"], "A maximum of 20 Modules are allowed");
  // The limit is tested before the Microphone.
  EXPECT_EQ(run.states[4]["modal"]["text"], "A maximum of 20 Modules are allowed");
  EXPECT_EQ(Patch(run, 5)["moduleCount"], 20);
  // The refused additions leave the selection on the last Oscillator added.
  EXPECT_EQ(Patch(run, 5)["selected"], 19);
}

// The first run only finds out where the new Microphone sits. The second repeats the same
// addition, so that position is valid for its tap.
TEST(AddCommand, MicrophoneCanBeAddedAgainAfterItsDeletion) {
  RunResult first = RunZelvatro(TapToolbar(ID_ADD_MICROPHONE) + "state -\n");
  ASSERT_EQ(first.states.size(), 1u) << first.err;
  RunResult run =
      RunZelvatro(TapToolbar(ID_ADD_MICROPHONE) + TapModule(first.states[0], 6) + TapToolbar(ID_DELETE) +
                  "state -\n" + TapToolbar(ID_ADD_MICROPHONE) + "state -\n");
  ASSERT_EQ(run.states.size(), 2u) << run.err;
  EXPECT_EQ(Patch(run, 0)["micModule"], -1);
  EXPECT_EQ(run.states[0]["audio"]["inputRecording"], false);
  EXPECT_TRUE(run.states[1]["modal"].is_null());
  // The six remaining modules hold 0 to 5, so the new Microphone gets index 6 again.
  EXPECT_EQ(Patch(run, 1)["micModule"], 6);
  EXPECT_EQ(run.states[1]["audio"]["inputRecording"], true);
}

// Keeps only what describes the wiring, so positions and selection don't affect a comparison. A
// link shows at both ends: the source's index in `inputs`, the destination's in `outputs`.
json Links(const json& patch) {
  json links = json::array();
  for (const auto& m : patch["modules"]) links.push_back({m["kind"], m["inputs"], m["outputs"]});
  return links;
}

TEST(DeleteCommand, SelectedModuleIsUnlinkedAndTheTableRenumbered) {
  const json& start = PlainStartState();
  struct Case {
    int index;
    json links;  // kind, inputs, outputs per remaining module
  };
  // At the start, Oscillators 1 and 2 feed Volumes 4 and 5, which feed Multiplier 3, which feeds
  // Speaker 0. Deleting 1 lowers every higher index by one: the Speaker's input 3 becomes 2 and
  // the Multiplier's inputs 4, 5 become 3, 4. The Volume that Oscillator 1 fed keeps its output
  // but has input -1.
  const Case cases[] = {
      {3,  // the Multiplier
       json::array({{"Speaker", {-1}, json::array()},
                    {"Oscillator", json::array(), {3}},
                    {"Oscillator", json::array(), {4}},
                    {"Volume", {1}, {-1}},
                    {"Volume", {2}, {-1}}})},
      {1,  // the first Oscillator
       json::array({{"Speaker", {2}, json::array()},
                    {"Oscillator", json::array(), {4}},
                    {"Multiplier", {3, 4}, {0}},
                    {"Volume", {-1}, {2}},
                    {"Volume", {1}, {2}}})},
  };
  // Each case gets a run of its own, so the positions in `start` still hold.
  for (const Case& c : cases) {
    RunResult run = RunZelvatro(TapModule(start, c.index) + TapToolbar(ID_DELETE) + "state -\n");
    ASSERT_EQ(run.states.size(), 1u) << run.err;
    EXPECT_EQ(Patch(run, 0)["moduleCount"], 5);
    // With the selected module gone, the selection falls back to the Speaker.
    EXPECT_EQ(Patch(run, 0)["selected"], 0);
    EXPECT_EQ(run.states[0]["panel"]["class"], "SpeakerClass");
    EXPECT_EQ(Links(Patch(run, 0)), c.links) << "deleting module " << c.index;
  }
}

// The middle of the link from the Multiplier (3) to the Speaker (0).
std::string TapMultiplierToSpeakerLink(const json& state) {
  // A rect is left, top, right, bottom in diagram coordinates. Taps use screen coordinates, so y
  // needs the diagram's top added. The point lies halfway between the Multiplier's right edge and
  // the Speaker's left edge.
  const json& mods = state["patch"]["modules"];
  auto centreY = [](const json& r) { return (r[1].get<int>() + r[3].get<int>()) / 2; };
  int x = (mods[3]["rect"][2].get<int>() + mods[0]["rect"][0].get<int>()) / 2;
  int y = (centreY(mods[3]["rect"]) + centreY(mods[0]["rect"])) / 2 + kDiagramScreenTop;
  return "tap " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

TEST(DeleteCommand, HighlightedLinkGoesAndTheSelectionStays) {
  const json& start = PlainStartState();
  RunResult run = RunZelvatro(TapMultiplierToSpeakerLink(start) + "state -\n" + TapToolbar(ID_ADD_NOISE) +
                              TapToolbar(ID_DELETE) + "state -\n");
  ASSERT_EQ(run.states.size(), 2u) << run.err;
  ASSERT_EQ(Patch(run, 0)["linkSelected"], true);
  // The link is known by the module that receives it, here the Speaker.
  ASSERT_EQ(Patch(run, 0)["selLinkModule"], 0);
  // The add in between leaves the highlight; Delete removes the link, not the new module.
  EXPECT_EQ(Patch(run, 1)["moduleCount"], 7);
  EXPECT_EQ(Patch(run, 1)["selected"], 6);
  EXPECT_EQ(Patch(run, 1)["linkSelected"], false);
  // Both ends of the link must be cleared, while the Multiplier's own inputs stay as they were.
  EXPECT_EQ(Module(run, 1, 0)["inputs"], json({-1}));
  EXPECT_EQ(Module(run, 1, 3)["outputs"], json({-1}));
  EXPECT_EQ(Module(run, 1, 3)["inputs"], json({4, 5}));
}

TEST(DeleteCommand, SpeakerSelectedChangesNothingButPausesPlayback) {
  RunResult run = RunZelvatro(TapPlay() + "wait 200\nstate -\n" + TapToolbar(ID_DELETE) + "state -\n");
  ASSERT_EQ(run.states.size(), 2u) << run.err;
  // Playback has to be seen running first, or the paused state after Delete would prove nothing.
  EXPECT_EQ(Patch(run, 0)["playing"], true);
  EXPECT_EQ(run.states[0]["audio"]["outputPaused"], false);
  EXPECT_EQ(Links(Patch(run, 1)), Links(Patch(run, 0)));
  EXPECT_EQ(Patch(run, 1)["playing"], false);
  EXPECT_EQ(run.states[1]["audio"]["outputPaused"], true);
  EXPECT_EQ(run.states[1]["panel"]["play"], "....");
}

TEST(DeleteCommand, MicrophoneIndexFollowsAndCaptureStopsWithIt) {
  RunResult setup = RunZelvatro(TapToolbar(ID_ADD_MICROPHONE) + "state -\n");
  ASSERT_EQ(setup.states.size(), 1u) << setup.err;
  // Positions are taken with all seven modules present. Deleting module 1 renumbers the Microphone
  // to 5 but doesn't move its icon, so the later tap still looks it up as 6 in this state.
  const json& withMic = setup.states[0];
  // Delete the first Oscillator, then the Microphone (now index 5).
  RunResult run = RunZelvatro(TapToolbar(ID_ADD_MICROPHONE) + TapModule(withMic, 1) + TapToolbar(ID_DELETE) +
                              "wait 1000\nstate -\n" + TapModule(withMic, 6) + TapToolbar(ID_DELETE) +
                              "wait 1000\nstate -\n");
  ASSERT_EQ(run.states.size(), 2u) << run.err;
  EXPECT_EQ(Patch(run, 0)["micModule"], 5);
  EXPECT_EQ(Module(run, 0, 5)["kind"], "Microphone");
  // Deleting another module must not stop the capture.
  EXPECT_EQ(run.states[0]["audio"]["inputRecording"], true);
  EXPECT_EQ(Patch(run, 1)["micModule"], -1);
  EXPECT_EQ(Patch(run, 1)["moduleCount"], 5);
  EXPECT_EQ(run.states[1]["audio"]["inputRecording"], false);
}

TEST(HelpDialog, EveryKindOpensFromItsPanelAndClosesOnlyWithDone) {
  struct Help {
    int command;
    const char* caption;
    const char* name;
  };
  const Help helps[] = {
      {0, "About the Speaker Module", "Speaker"},
      {ID_ADD_ADDER, "About the Adder Module", "Adder"},
      {ID_ADD_MULTIPLIER, "About the Multiplier Module", "Multiplier"},
      {ID_ADD_OSCILLATOR, "About the Oscillator Module", "Oscillator"},
      {ID_ADD_NOISE, "About the Noise Module", "Noise"},
      {ID_ADD_VOLUME, "About the Volume Module", "Volume Control"},
      {ID_ADD_MICROPHONE, "About the Microphone Module", "Microphone"},
  };
  std::string script;
  for (const Help& h : helps) {
    // The Speaker's panel is open from the start. Other kinds are added first, which selects them
    // and brings up their panel.
    if (h.command) script += TapToolbar(h.command);
    // Three states per kind: dialog open, after Escape, after Done. For the Oscillator, i = 3,
    // they are 9, 10 and 11.
    script += TapHelp() + "state -\nkey escape\nstate -\n" + TapDone() + "state -\n";
  }
  RunResult run = RunZelvatro(script);
  ASSERT_EQ(run.states.size(), 3 * std::size(helps)) << run.err;
  for (size_t i = 0; i < std::size(helps); ++i) {
    const json& dialog = run.states[3 * i]["modal"];
    EXPECT_EQ(dialog["kind"], "dialog");
    EXPECT_EQ(dialog["caption"], helps[i].caption);
    // A missing text becomes an empty string, so the search below fails as an expectation instead
    // of throwing.
    std::string text = dialog.value("text", "");
    // The newlines on both sides demand the name as a line of its own; a mention inside a sentence
    // doesn't count.
    EXPECT_NE(text.find(std::string("\n") + helps[i].name + "\n"), std::string::npos) << text;
    EXPECT_EQ(run.states[3 * i + 1]["modal"], dialog) << helps[i].caption << " closed on Escape";
    EXPECT_TRUE(run.states[3 * i + 2]["modal"].is_null()) << helps[i].caption;
  }
}

}  // namespace
