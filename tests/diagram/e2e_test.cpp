// The diagram through the real program: scripts at screen coordinates, checked
// against the program's state and screenshots. Diagram (x, y) is screen
// (x, y + 113); new modules start at the diagram's middle, (120, 103).
#include <gtest/gtest.h>

#include "platform/core/types.h"
#include "resources/ids.h"
#include "tests/e2e/e2e.h"

namespace {

using nlohmann::json;

const json& Module(const json& state, int index) { return state["patch"]["modules"][index]; }

std::vector<json> RunScript(const std::string& script) {
  RunResult run = RunZelvatro(script);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return run.states;
}

TEST(DiagramEndToEnd, TypicalUseAddsAnOscillatorAndWiresItToAVolumeControl) {
  std::string shot = TempPath("typical.png");
  std::vector<json> s = RunScript(TapToolbar(ID_ADD_OSCILLATOR) + TapToolbar(ID_ADD_VOLUME) +
                                  "drag 120 216 60 283\n"  // the Oscillator (first under the press) aside
                                  "drag 69 283 120 216\n"  // from its output onto the Volume Control
                                  "state -\nscreenshot " +
                                  shot + "\n");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(Module(s[0], 6)["kind"], "Oscillator");
  EXPECT_EQ(Module(s[0], 6)["rect"], json({52, 162, 68, 178}));
  EXPECT_EQ(Module(s[0], 6)["outputs"], json({7}));
  EXPECT_EQ(Module(s[0], 7)["inputs"], json({6}));
  EXPECT_EQ(s[0]["patch"]["selected"], 6);

  Image image = LoadPng(shot);
  ASSERT_EQ(image.width, 240);
  for (int y : {215, 216, 217}) EXPECT_EQ(image.at(112, y), Rgb(0, 255, 0)) << y;  // input end
  for (int y : {282, 283, 284}) EXPECT_EQ(image.at(68, y), Rgb(0, 255, 0)) << y;   // output end
}

TEST(DiagramEndToEnd, WiringDragsFromBesideTheSidesAndDropsThatFitNothing) {
  std::vector<json> s =
      RunScript(TapToolbar(ID_ADD_VOLUME) + TapToolbar(ID_ADD_VOLUME) + TapToolbar(ID_ADD_OSCILLATOR) +
                "drag 120 216 60 283\n"   // Volume 6 to (60, 170)
                "drag 120 216 180 283\n"  // Volume 7 to (180, 170)
                "drag 128 216 120 150\n"  // on the Oscillator's right edge: a move to (120, 37)
                "state -\n"
                "drag 129 150 60 283\n"  // 1 right of it: its output onto Volume 6
                "state -\n"
                "drag 172 283 172 250\n"  // on Volume 7's left edge: a move to (172, 137)
                "state -\n"
                "drag 157 250 220 213\n"  // 7 left of it: its input onto the Speaker
                "drag 181 250 120 150\n"  // its output onto the Oscillator
                "state -\n" +
                TapToolbar(ID_ADD_ADDER) + TapToolbar(ID_ADD_ADDER) +
                "drag 181 250 120 216\n"  // Volume 7's output onto the two stacked Adders
                "state -\n");
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(Module(s[0], 8)["rect"], json({112, 29, 128, 45}));
  EXPECT_EQ(Module(s[0], 8)["outputs"], json({-1}));
  EXPECT_EQ(Module(s[1], 8)["outputs"], json({6}));
  EXPECT_EQ(Module(s[1], 6)["inputs"], json({8}));
  EXPECT_EQ(Module(s[2], 7)["rect"], json({164, 129, 180, 145}));
  EXPECT_EQ(Module(s[3], 7)["inputs"], json({-1}));
  EXPECT_EQ(Module(s[3], 7)["outputs"], json({-1}));
  EXPECT_EQ(Module(s[3], 0)["inputs"], json({3}));
  EXPECT_EQ(Module(s[4], 7)["outputs"], json({9}));
  EXPECT_EQ(Module(s[4], 9)["inputs"], json({7, -1}));
  EXPECT_EQ(Module(s[4], 10)["inputs"], json({-1, -1}));
}

// Default patch: the Multiplier's link to the Speaker runs from (212, 100) to (158, 100).
TEST(DiagramEndToEnd, MoveThresholdLinkPickingAndDeleteOfThePickedLink) {
  std::vector<json> s = RunScript(
      "press 100 173\nmove 104 177\nstate -\n"  // Volume 4, 4 pixels off in both axes
      "move 105 173\nstate -\n"                 // 5 pixels: centred on the pointer
      "move 100 177\nstate -\nrelease 100 177\n"
      "tap 185 222\nstate -\n"                        // 9 below the line
      "tap 185 223\nstate -\n"                        // 10 below
      "tap 185 204\nstate -\n"                        // 9 above
      "tap 211 222\nstate -\ntap 212 222\nstate -\n"  // at the destination end
      "tap 159 222\nstate -\ntap 158 222\nstate -\n"  // at the source end
      "tap 185 222\ntap 40 173\nstate -\n" +          // a press on a module clears the pick
      TapToolbar(ID_DELETE) +
      "state -\n"  // so Delete removes Oscillator 1
      "tap 185 222\n" +
      TapToolbar(ID_DELETE) + "state -\n");
  ASSERT_EQ(s.size(), 13u);
  EXPECT_EQ(Module(s[0], 4)["rect"], json({92, 52, 108, 68}));
  EXPECT_EQ(Module(s[1], 4)["rect"], json({97, 52, 113, 68}));
  EXPECT_EQ(Module(s[2], 4)["rect"], json({97, 52, 113, 68}));
  const bool picked[] = {true, false, true, true, false, true, false};
  for (int i = 0; i < 7; ++i) {
    const json& patch = s[3 + i]["patch"];
    EXPECT_EQ(patch["linkSelected"], picked[i]) << "tap " << i;
    if (!picked[i]) continue;
    EXPECT_EQ(patch["selLinkModule"], 0) << "tap " << i;
  }
  EXPECT_EQ(s[10]["patch"]["linkSelected"], false);
  EXPECT_EQ(s[11]["patch"]["moduleCount"], 5);
  EXPECT_EQ(Module(s[11], 0)["inputs"], json({2}));
  const json& last = s[12]["patch"];
  EXPECT_EQ(last["moduleCount"], 5);
  EXPECT_EQ(last["linkSelected"], false);
  EXPECT_EQ(Module(s[12], 0)["inputs"], json({-1}));
  EXPECT_EQ(Module(s[12], 2)["outputs"], json({-1}));  // the Multiplier, renumbered
}

}  // namespace

// The menu bar covers the diagram's bottom rows: a module dragged down stops
// above it and can be tapped again.
TEST(DiagramEndToEnd, AModuleDraggedDownStaysAboveTheMenuBar) {
  std::vector<json> s = RunScript(
      "drag 40 173 40 319\n"  // Oscillator 1 to the very bottom
      "tap 220 213\n"         // select the Speaker
      "state -\n"
      "tap 40 286\n"  // the moved Oscillator's centre
      "state -\n");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(Module(s[0], 1)["rect"], json({32, 165, 48, 181}));
  EXPECT_EQ(s[0]["patch"]["selected"], 0);
  EXPECT_EQ(s[1]["patch"]["selected"], 1);
}
