// A user's sessions: the typical use from start to sound, a patch of every
// kind built from an empty diagram, and the 20-module limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "resources/ids.h"
#include "tests/scenarios/scenario.h"

using nlohmann::json;

namespace {

constexpr uint32_t kGreen = 0x00FF00;

bool GreenNear(const Image& shot, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (shot.at(x + dx, y + dy) == kGreen) return true;
  return false;
}

// Add an Oscillator, wire it to a Volume Control in place of the first
// Oscillator, play, then move its frequency slider while it plays.
TEST(TypicalUse, AddWirePlayAndRetuneWhilePlaying) {
  std::string wav = TempPath("typical.wav"), png = TempPath("typical.png");
  std::string script = Toolbar(ID_ADD_OSCILLATOR) + "state -\n" + DragInDiagram(120, 103, 40, 100) +
                       TapInDiagram(70, 60) + Toolbar(ID_DELETE) +  // the link Oscillator 1 -> Volume 4
                       DragInDiagram(52, 100, 100, 60) + "state -\n" + PanelPlay() + "wait 2000\nstate -\n" +
                       "drag 24 48 36 48\nstate -\nwait 1000\nstate -\nscreenshot " + png + "\n";
  RunResult run = RunZelvatro(script, {"--record", wav});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.states.size(), 5u) << run.err;

  const json& added = run.states[0];
  EXPECT_EQ(added["patch"]["selected"], 6);
  EXPECT_EQ(Modules(added)[6]["kind"], "Oscillator");
  EXPECT_EQ(added["panel"], json({{"class", "OscillatorClass"}, {"play", "...."}}));

  const json& wired = run.states[1];
  EXPECT_EQ(Modules(wired)[6]["outputs"], json({4}));
  EXPECT_EQ(Modules(wired)[4]["inputs"], json({6}));
  EXPECT_EQ(Modules(wired)[1]["outputs"], json({-1}));

  const json& playing = run.states[2];
  EXPECT_EQ(playing["patch"]["playing"], true);
  EXPECT_EQ(playing["panel"]["play"], "Stop");
  const json& retuned = run.states[3];
  int frequency = Modules(retuned)[6]["param"];
  EXPECT_NE(frequency, 400) << "the slider drag did not change the frequency";
  EXPECT_EQ(retuned["patch"]["playing"], true) << "retuning stopped the sound";

  // The first Play starts at the block's first sample; the retune rewrites
  // the looping buffers at the position it happened, without a restart.
  std::vector<int16_t> before = ExpectedSpeakerBlock(playing["patch"]);
  std::vector<int16_t> after = ExpectedSpeakerBlock(retuned["patch"]);
  ASSERT_EQ(before.size(), size_t(kBlock));
  ASSERT_NE(before, after);
  std::vector<int16_t> recording = ReadWav(wav);
  size_t switchAt = retuned["audio"]["outputPosition"];
  uint64_t end = run.states[4]["audio"]["outputPosition"];
  EXPECT_EQ(recording.size(), end) << "the recording has gaps or extra samples";
  EXPECT_EQ(FirstMismatch(recording, before, 0, switchAt), recording.size());
  EXPECT_EQ(FirstMismatch(recording, after, switchAt, recording.size()), recording.size());

  Image shot = LoadPng(png);
  ASSERT_EQ(shot.width, 240);
  // The new link's middle is drawn; the deleted link's is gone.
  EXPECT_TRUE(GreenNear(shot, (48 + 92) / 2, kDiagramTop + (100 + 60) / 2));
  EXPECT_FALSE(GreenNear(shot, 70, kDiagramTop + 60));
  std::remove(wav.c_str());
  std::remove(png.c_str());
}

// Every kind in one patch, built on a diagram emptied down to the Speaker:
// (Oscillator -> Volume) + (Noise x Microphone) -> Speaker.
TEST(EveryKind, BuiltFromAnEmptyDiagramAndPlayed) {
  std::string wav = TempPath("every.wav"), mic = TempPath("mic.wav"), png = TempPath("every.png");
  std::vector<int16_t> micSamples(size_t(kRate) * 4);
  for (size_t i = 0; i < micSamples.size(); ++i) micSamples[i] = int16_t((i % 100) * 200 - 10000);
  ASSERT_TRUE(WriteWav(mic, micSamples));
  std::string script = DeleteDownToSpeaker() + "state -\n" + AddAt(ID_ADD_OSCILLATOR, 30, 20) +
                       AddAt(ID_ADD_NOISE, 30, 80) + AddAt(ID_ADD_MICROPHONE, 30, 140) +
                       AddAt(ID_ADD_VOLUME, 90, 20) + AddAt(ID_ADD_MULTIPLIER, 90, 110) +
                       AddAt(ID_ADD_ADDER, 160, 60) + DragInDiagram(42, 20, 90, 20) +  // Oscillator -> Volume
                       DragInDiagram(102, 20, 160, 60) +   // Volume -> Adder input 0
                       DragInDiagram(42, 80, 90, 110) +    // Noise -> Multiplier input 0
                       DragInDiagram(42, 140, 90, 110) +   // Microphone -> Multiplier input 1
                       DragInDiagram(102, 110, 160, 60) +  // Multiplier -> Adder input 1
                       DragInDiagram(172, 60, 220, 100) +  // Adder -> Speaker
                       PanelPlay() + "wait 3000\nstate -\nscreenshot " + png + "\n";
  RunResult run = RunZelvatro(script, {"--record", wav, "--mic", mic});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.states.size(), 2u) << run.err;

  const json& empty = run.states[0];
  ASSERT_EQ(empty["patch"]["moduleCount"], 1);
  EXPECT_EQ(Modules(empty)[0]["inputs"], json({-1}));

  const json& built = run.states[1];
  json links = json::array();
  for (const json& m : Modules(built)) links.push_back({m["kind"], m["inputs"], m["outputs"]});
  EXPECT_EQ(links, json::parse(R"([["Speaker", [6], []],
                                   ["Oscillator", [], [4]], ["Noise", [], [5]], ["Microphone", [], [5]],
                                   ["Volume", [1], [6]], ["Multiplier", [2, 3], [6]], ["Adder", [4, 5], [0]]])"));
  EXPECT_EQ(built["patch"]["micModule"], 3);
  EXPECT_EQ(built["patch"]["playing"], true);
  EXPECT_EQ(built["panel"]["play"], "Stop");
  EXPECT_EQ(built["audio"]["inputRecording"], true);

  std::vector<int16_t> recording = ReadWav(wav);
  ASSERT_EQ(recording.size(), size_t(kRate) * 3);
  auto [low, high] = std::minmax_element(recording.begin(), recording.end());
  EXPECT_LT(*low, -5000) << "the patch is nearly silent";
  EXPECT_GT(*high, 5000) << "the patch is nearly silent";
  EXPECT_GT(*low, -32768) << "the Adder's result is limited to -32767";

  Image shot = LoadPng(png);
  ASSERT_EQ(shot.width, 240);
  for (const json& m : Modules(built)) {
    int lit = 0;
    for (int y = m["rect"][1].get<int>(); y < m["rect"][3].get<int>(); ++y)
      for (int x = m["rect"][0].get<int>(); x < m["rect"][2].get<int>(); ++x)
        lit += shot.at(x, y + kDiagramTop) != 0;
    EXPECT_GT(lit, 20) << m["kind"] << " is not drawn where the patch has it";
  }
  for (const std::string& f : {wav, mic, png}) std::remove(f.c_str());
}

// At 20 modules every add command shows the limit and changes nothing, not
// even a pixel; after a deletion the twentieth can be added again.
TEST(ModuleLimit, TwentyModulesAndNoMore) {
  std::string full = TempPath("full.png"), after = TempPath("after.png");
  std::string script;
  for (int i = 6; i < 20; ++i) script += Toolbar(i % 2 ? ID_ADD_VOLUME : ID_ADD_ADDER);
  script += "state -\nscreenshot " + full + "\n";
  const int adds[] = {ID_ADD_ADDER, ID_ADD_MULTIPLIER, ID_ADD_OSCILLATOR,
                      ID_ADD_NOISE, ID_ADD_VOLUME,     ID_ADD_MICROPHONE};
  for (int command : adds) script += Toolbar(command) + "state -\nkey return\n";
  script += "state -\nscreenshot " + after + "\n" + Toolbar(ID_DELETE) + Toolbar(ID_ADD_NOISE) + "state -\n";
  RunResult run = RunZelvatro(script);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.states.size(), 2u + std::size(adds) + 1) << run.err;
  const json& limit = run.states[0];
  EXPECT_EQ(limit["patch"]["moduleCount"], 20);
  for (size_t i = 1; i <= std::size(adds); ++i) {
    EXPECT_EQ(
        run.states[i]["modal"],
        json({{"kind", "messagebox"}, {"caption", "Error"}, {"text", "A maximum of 20 Modules are allowed"}}))
        << "command " << adds[i - 1];
    EXPECT_EQ(run.states[i]["patch"], limit["patch"]) << "command " << adds[i - 1];
  }
  EXPECT_EQ(run.states[7]["patch"], limit["patch"]);
  EXPECT_EQ(LoadPng(after).pixels, LoadPng(full).pixels) << "the refused adds changed the screen";
  // Delete takes the selected (last) module; a Noise module takes its place.
  const json& again = run.states[8];
  EXPECT_EQ(again["patch"]["moduleCount"], 20);
  EXPECT_EQ(Modules(again)[19]["kind"], "Noise");
  EXPECT_TRUE(again["modal"].is_null());
  std::remove(full.c_str());
  std::remove(after.c_str());
}

}  // namespace
