// The Microphone end to end: a WAV file's sound reaches the Speaker at the
// first capture tick after each complete buffer, and deleting the Microphone
// ends the 250 ms evaluations after one more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "resources/ids.h"
#include "tests/scenarios/scenario.h"

using nlohmann::json;

namespace {

constexpr int kTickMs = 250;

// Samples of the recording that play at clock time ms, for a Play at playMs.
size_t PositionAt(double ms, double playMs) { return size_t((ms - playMs) * kRate / 1000.0); }

// A ramp that repeats every 20000 samples: no zero, and no two blocks alike.
std::vector<int16_t> MicSound(size_t samples) {
  std::vector<int16_t> s(samples);
  for (size_t i = 0; i < samples; ++i) s[i] = int16_t((int(i * 37 % 20000) - 10000) | 1);
  return s;
}

TEST(MicrophoneToSpeaker, EachCompleteBufferSoundsByTheNextTick) {
  std::string wav = TempPath("heard.wav"), mic = TempPath("said.wav");
  std::vector<int16_t> said = MicSound(size_t(kRate) * 5);
  ASSERT_TRUE(WriteWav(mic, said));
  std::string script = DeleteDownToSpeaker() + Toolbar(ID_ADD_MICROPHONE) + "state -\n" +
                       DragInDiagram(132, 103, 220, 100) + TapInDiagram(220, 100) + PanelPlay() +
                       "state -\nwait 3000\nstate -\n";
  RunResult run = RunZelvatro(script, {"--record", wav, "--mic", mic});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.states.size(), 3u) << run.err;
  EXPECT_EQ(Modules(run.states[1])[0]["inputs"], json({1}));
  ASSERT_EQ(run.states[1]["patch"]["playing"], true);
  double startMs = run.states[0]["clock"], playMs = run.states[1]["clock"];

  std::vector<int16_t> heard = ReadWav(wav);
  ASSERT_EQ(heard.size(), PositionAt(playMs + 3000, playMs));
  // Silence until the first buffer is complete (Play evaluated an empty block).
  double firstFull = startMs + kBlock * 1000.0 / kRate;
  size_t firstSound = FirstMismatch(heard, std::vector<int16_t>(kBlock, 0), 0, heard.size());
  EXPECT_GE(firstSound, PositionAt(firstFull, playMs));
  // Buffer k is heard from the first tick after it filled until the next one
  // is: within one capture period, and sample for sample.
  for (int k = 0; k < 3; ++k) {
    double full = startMs + (k + 1) * kBlock * 1000.0 / kRate;
    double deadline = full + kTickMs, nextFull = full + kBlock * 1000.0 / kRate;
    std::vector<int16_t> block(said.begin() + k * kBlock, said.begin() + (k + 1) * kBlock);
    size_t from = PositionAt(deadline, playMs), to = std::min(heard.size(), PositionAt(nextFull, playMs));
    EXPECT_EQ(FirstMismatch(heard, block, from, to), heard.size()) << "buffer " << k;
    if (k == 0) {
      EXPECT_EQ(FirstMismatch(heard, block, firstSound, to), heard.size()) << "first sound";
    }
  }
  EXPECT_LE(firstSound, PositionAt(firstFull + kTickMs, playMs)) << "later than one capture period";
  std::remove(wav.c_str());
  std::remove(mic.c_str());
}

// Noise, re-seeded from the clock at every evaluation, makes each evaluation
// visible in the Speaker's trace. Noise -> Speaker plays while a Microphone
// (wired to nothing) keeps the ticks going; then the Microphone is deleted,
// which pauses the output like every deletion, and Play resumes it.
TEST(MicrophoneDeleted, TheTicksEndAfterOneMoreEvaluation) {
  std::string wav = TempPath("ticks.wav");
  std::string shot[6];
  for (std::string& s : shot) s = TempPath("tick.png");
  std::string script = AddAt(ID_ADD_NOISE, 60, 170) + TapInDiagram(185, 100) +
                       Toolbar(ID_DELETE) +  // the link Multiplier -> Speaker
                       DragInDiagram(72, 170, 220, 100) + Toolbar(ID_ADD_MICROPHONE) +
                       TapInDiagram(220, 100) + PanelPlay() + "wait 100\nscreenshot " + shot[0] +
                       "\nwait 250\nscreenshot " + shot[1] + "\n" + TapInDiagram(120, 103) +
                       Toolbar(ID_DELETE) + PanelPlay() + "state -\nscreenshot " + shot[2] +
                       "\nwait 300\nscreenshot " + shot[3] + "\nwait 300\nscreenshot " + shot[4] +
                       "\nwait 2000\nscreenshot " + shot[5] + "\nstate -\n";
  RunResult run = RunZelvatro(script, {"--record", wav});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.states.size(), 2u) << run.err;
  const json& deleted = run.states[0];
  EXPECT_EQ(deleted["patch"]["micModule"], -1);
  EXPECT_EQ(deleted["patch"]["moduleCount"], 7);
  EXPECT_EQ(Modules(deleted)[0]["inputs"], json({6}));
  EXPECT_EQ(deleted["patch"]["playing"], true);
  EXPECT_EQ(deleted["audio"]["inputRecording"], false);

  Image s[6];
  for (int i = 0; i < 6; ++i) {
    s[i] = LoadPng(shot[i]);
    ASSERT_EQ(s[i].width, 240) << shot[i];
  }
  EXPECT_NE(s[0].pixels, s[1].pixels) << "no evaluation in a capture period with a Microphone";
  EXPECT_NE(s[2].pixels, s[3].pixels) << "the tick already armed did not evaluate";
  EXPECT_EQ(s[3].pixels, s[4].pixels) << "the ticks went on after the Microphone was deleted";
  EXPECT_EQ(s[4].pixels, s[5].pixels) << "the ticks went on after the Microphone was deleted";

  // The sound agrees: after the last evaluation the block just loops.
  std::vector<int16_t> heard = ReadWav(wav);
  double playMs =
      double(run.states[1]["clock"]) - double(run.states[1]["audio"]["outputPosition"]) * 1000.0 / kRate;
  size_t settled = PositionAt(double(deleted["clock"]) + kTickMs, playMs);
  ASSERT_GT(heard.size(), settled + 2 * kBlock);
  std::vector<int16_t> last(kBlock);
  for (size_t p = heard.size() - kBlock; p < heard.size(); ++p) last[p % kBlock] = heard[p];
  EXPECT_EQ(FirstMismatch(heard, last, settled, heard.size()), heard.size());
  std::remove(wav.c_str());
  for (const std::string& f : shot) std::remove(f.c_str());
}

}  // namespace
