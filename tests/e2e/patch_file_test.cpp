// Patch files, undo and redo end to end: random edit sessions saved and
// opened again in a new run, undo walking back every step, and the files the
// program refuses.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "resources/ids.h"
#include "tests/e2e/e2e.h"

using nlohmann::json;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// What must be equal after an open: everything but the clock, the sound
// device's position, the focus, the window handles (numbered in creation
// order) and the panel's width, which a painted Multiplier panel makes one
// pixel wider for every later panel (UI state of the session, not the patch's).
json Comparable(json state) {
  state.erase("clock");
  state.erase("audio");
  state.erase("focus");
  for (auto& w : state["windows"]) {
    w.erase("id");
    w.erase("parent");
    if (w["class"] != "ZELVATRO" && w["class"] != "ZvMenuBar") w.erase("rect");
  }
  return state;
}

// The module table alone, for the steps of the history.
json Table(const json& state) {
  const json& p = state["patch"];
  return {p["moduleCount"], p["micModule"], p["modules"]};
}

// A random edit session: adds, taps and drags on the diagram (select, move,
// link, pick a link), deletes, and parameter changes on the panel (sliders,
// radio buttons, typed values). No Play, Help or menu, and never a 21st module
// or a second Microphone, so no box stops it. Without structure, no adds or
// deletes: the default patch stays complete, and sounds.
std::string RandomEdits(uint32_t seed, int events, bool structure = true) {
  std::mt19937 random(seed);
  auto pick = [&](int low, int high) { return low + int(random() % uint32_t(high - low + 1)); };
  const int adds[] = {ID_ADD_OSCILLATOR, ID_ADD_NOISE, ID_ADD_VOLUME, ID_ADD_ADDER, ID_ADD_MULTIPLIER};
  int modules = 6;
  bool mic = false;
  std::string script;
  for (int e = 0; e < events; e++) {
    int what = pick(structure ? 0 : 2, 9);
    std::string x1 = std::to_string(pick(4, 236)), y1 = std::to_string(pick(kDiagramScreenTop + 4, 290));
    std::string x2 = std::to_string(pick(4, 236)), y2 = std::to_string(pick(kDiagramScreenTop + 4, 290));
    if (what == 0 && modules < 19) {
      bool addMic = !mic && pick(0, 5) == 0;
      script += TapToolbar(addMic ? ID_ADD_MICROPHONE : adds[pick(0, 4)]);
      mic |= addMic;
      modules++;
    } else if (what == 1) {
      script += TapToolbar(ID_DELETE);
    } else if (what <= 3) {
      script += "tap " + x1 + " " + y1 + "\n";
    } else if (what <= 6) {
      script += "drag " + x1 + " " + y1 + " " + x2 + " " + y2 + "\n";
    } else if (what == 7) {  // the panel, left of its Play and Help buttons
      script += "drag " + std::to_string(pick(2, 170)) + " " + std::to_string(pick(kClientTop + 2, 100)) +
                " " + std::to_string(pick(2, 170)) + " " + std::to_string(pick(kClientTop + 2, 100)) + "\n";
    } else if (what == 8) {
      script +=
          "tap " + std::to_string(pick(2, 170)) + " " + std::to_string(pick(kClientTop + 2, 100)) + "\n";
    } else {
      script += "type " + std::to_string(pick(0, 999)) + "\nkey return\n";
    }
  }
  return script;
}

// Saved, opened in a new run: the same state, and after Play at the same
// clock the same sound, sample for sample (the Noise seeds from the clock).
TEST(PatchFile, RandomSessionsSavedAndOpenedAgainAreTheSame) {
  int sounding = 0;
  for (uint32_t seed = 1; seed <= 6; seed++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::string file = TempPath("session.zvp"), first = TempPath("a.wav"), second = TempPath("b.wav");
    // Opened again in both runs, so both panels are made the same way.
    std::string reopen = "open " + file + "\nstate -\n" + TapPlay() + "wait 700\nstate -\n";
    RunResult a = RunZelvatro(RandomEdits(seed, 60, seed % 2 == 1) + "save " + file + "\nstate -\n" + reopen,
                              {"--record", first});
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(a.states.size(), 3u);
    std::string text = ReadFile(file);
    ASSERT_EQ(text.rfind("zelvatro-patch 1\n", 0), 0u) << text;
    EXPECT_EQ(Table(a.states[1]), Table(a.states[0]));
    uint64_t clock = a.states[1]["clock"];
    RunResult b =
        RunZelvatro("state -\nwait " + std::to_string(clock) + "\n" + reopen, {"--record", second, file});
    ASSERT_EQ(b.exitCode, 0) << b.err;
    ASSERT_EQ(b.states.size(), 3u);
    EXPECT_EQ(Table(b.states[0]), Table(a.states[0]));
    EXPECT_EQ(b.states[0]["patch"]["selected"], 0);
    EXPECT_EQ(b.states[0]["panel"]["class"], "SpeakerClass");
    EXPECT_EQ(Comparable(b.states[1]), Comparable(a.states[1]));
    EXPECT_EQ(Comparable(b.states[2]), Comparable(a.states[2]));
    std::string sound = ReadFile(first);
    sounding += sound.size() > 44u + 22050;  // half a second played
    EXPECT_TRUE(sound == ReadFile(second)) << "the recordings differ";
    // Saved again, the same bytes.
    RunResult c = RunZelvatro("save " + file + "\n", {file});
    ASSERT_EQ(c.exitCode, 0) << c.err;
    EXPECT_EQ(ReadFile(file), text);
  }
  EXPECT_GE(sounding, 3);
}

// Undo walks back through every earlier patch in turn, redo forward again.
TEST(Undo, EveryStepBackAndForward) {
  for (uint32_t seed = 11; seed <= 13; seed++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::istringstream edits(RandomEdits(seed, 80));
    std::string script = "state -\n", line;
    while (std::getline(edits, line)) script += line + "\n" + (line.rfind("type", 0) == 0 ? "" : "state -\n");
    RunResult run = RunZelvatro(script);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<json> steps;  // each different table, in order
    for (const json& s : run.states)
      if (steps.empty() || Table(s) != steps.back()) steps.push_back(Table(s));
    ASSERT_GT(steps.size(), 5u);
    std::string walk = script;
    for (size_t k = 1; k < steps.size() + 2; k++) walk += "key ctrl+z\nstate -\n";  // two more do nothing
    for (size_t k = 1; k < steps.size(); k++)
      walk += (k % 2 ? "key ctrl+y\n" : "key ctrl+shift+z\n") + std::string("state -\n");
    RunResult back = RunZelvatro(walk);
    ASSERT_EQ(back.exitCode, 0) << back.err;
    size_t at = run.states.size(), n = steps.size();
    ASSERT_EQ(back.states.size(), at + (n + 1) + (n - 1));
    for (size_t k = 1; k <= n + 1; k++)
      ASSERT_EQ(Table(back.states[at + k - 1]), steps[k < n ? n - 1 - k : 0]) << "after " << k << " undos";
    for (size_t k = 1; k < n; k++)
      ASSERT_EQ(Table(back.states[at + n + k]), steps[k]) << "after " << k << " redos";
  }
}

// An undone delete brings the module back at its index with its links,
// selected with its panel open; Play and Stop are no steps; a new edit after
// an undo drops the redo.
TEST(Undo, ADeleteComesBackSelected) {
  const json& start = PlainStartState();
  std::string script = TapModule(start, 4) + TapToolbar(ID_DELETE) + "state -\n" + TapModule(start, 0) +
                       TapPlay() + TapPlay() + "key ctrl+z\nstate -\nkey ctrl+y\nstate -\nkey ctrl+z\n" +
                       TapToolbar(ID_ADD_NOISE) + "key ctrl+y\nstate -\n";
  RunResult run = RunZelvatro(script);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.states.size(), 4u);
  EXPECT_EQ(run.states[0]["patch"]["moduleCount"], 5);
  EXPECT_EQ(Table(run.states[1]), Table(start));
  EXPECT_EQ(run.states[1]["patch"]["selected"], 4);
  EXPECT_EQ(run.states[1]["panel"]["class"], "VolumeClass");
  EXPECT_EQ(run.states[1]["caption"], "ZV - Volume Control");
  EXPECT_EQ(Table(run.states[2]), Table(run.states[0]));
  EXPECT_EQ(run.states[2]["patch"]["selected"], 0);
  EXPECT_EQ(run.states[3]["patch"]["moduleCount"], 7);  // the redo was dropped
  EXPECT_EQ(run.states[3]["patch"]["modules"][6]["kind"], "Noise");
}

// More than a hundred steps are kept: 35 times add, move and delete.
TEST(Undo, AHundredAndFiveStepsBack) {
  const std::string centre = "120 " + std::to_string(kDiagramScreenTop + 103);
  std::string script;
  for (int i = 0; i < 35; i++)
    script += TapToolbar(ID_ADD_NOISE) + "drag " + centre + " " + std::to_string(20 + i * 4) + " " +
              std::to_string(kDiagramScreenTop + 20 + i) + "\n" + TapToolbar(ID_DELETE);
  for (int i = 0; i < 104; i++) script += "key ctrl+z\n";
  RunResult run = RunZelvatro(script + "state -\nkey ctrl+z\nstate -\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.states.size(), 2u);
  EXPECT_EQ(run.states[0]["patch"]["moduleCount"], 7);
  EXPECT_EQ(run.states[0]["patch"]["modules"][6]["rect"], json({112, 95, 128, 111}));
  EXPECT_EQ(Table(run.states[1]), Table(PlainStartState()));
}

// Opening is one step; Ctrl+S saves to the file the patch came from or was
// last saved to; without one, headless, a box says how to name one. (The
// source file is never written, so the run repeats the same.)
TEST(PatchFile, OpenIsAStepAndCtrlSSavesToItsFile) {
  std::string source = TempPath("source.zvp"), file = TempPath("p.zvp");
  std::ofstream(source)
      << "zelvatro-patch 1\nmodule 0 Speaker x=200 y=50 zoom=8\nmodule 1 Noise x=30 y=30\nlink 1 0 0\n";
  RunResult run =
      RunZelvatro("key ctrl+s\nstate -\nkey return\nopen " + source + "\nstate -\nsave " + file + "\nopen " +
                  file + "\n" + TapToolbar(ID_ADD_VOLUME) + "key ctrl+s\nkey ctrl+z\nkey ctrl+z\nstate -\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.states.size(), 3u);
  EXPECT_EQ(run.states[0]["modal"]["caption"], "Save");
  EXPECT_EQ(run.states[0]["modal"]["text"],
            "This patch has no file yet: the script command 'save FILE' gives it one.");
  EXPECT_EQ(run.states[1]["patch"]["moduleCount"], 2);
  EXPECT_EQ(run.states[1]["patch"]["modules"][0]["param"], 8);
  EXPECT_EQ(Table(run.states[2]), Table(PlainStartState()));  // the add and the first open undone
  EXPECT_EQ(ReadFile(file),
            "zelvatro-patch 1\nmodule 0 Speaker x=200 y=50 zoom=8\nmodule 1 Noise x=30 y=30\n"
            "module 2 Volume x=120 y=103 level=50\nlink 1 0 0\n");
}

// A refused file: at the start, exit 2 and the message; in a script, the
// script's error; the patch is never half applied.
TEST(PatchFile, RefusedFilesEndTheStartOrTheScript) {
  std::string file = TempPath("bad.zvp");
  std::ofstream(file) << "zelvatro-patch 1\nmodule 0 Speaker x=200 y=50 zoom=8\nlink 0 0 0\n";
  RunResult start = RunZelvatro("state -\n", {file});
  EXPECT_EQ(start.exitCode, 2);
  EXPECT_EQ(start.err, "zelvatro: " + file + ":3: module 0 is linked to itself\n");
  EXPECT_TRUE(start.states.empty());
  RunResult script = RunZelvatro("state -\nopen " + file + "\nstate -\n");
  EXPECT_EQ(script.exitCode, 2);
  EXPECT_NE(script.err.find("script:2: " + file + ":3: module 0 is linked to itself"), std::string::npos)
      << script.err;
  RunResult missing = RunZelvatro("", {TempPath("none.zvp")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("none.zvp: cannot read the patch: No such file or directory"), std::string::npos)
      << missing.err;
}

}  // namespace
