// Evaluation order, completeness and the halt.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "state/model.h"
#include "state/shared.h"
#include "patch/patch.h"
#include "platform/core/window.h"
#include "resources/ids.h"
#include "table.h"

namespace {

using fakes::TableTest;

std::vector<int32_t> g_order;
void Record(int32_t index) { g_order.push_back(index); }

class EvaluateTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    BuildDefaultPatch();
    g_panel = fakes::NewWindow();
    g_order.clear();
    // These cases count the runs themselves; the skip has its own below.
    g_skipUnchangedEvaluation = false;
  }
  void TearDown() override {
    // The flag is a global that outlives the test, so it is turned on again for the tests that
    // follow.
    g_skipUnchangedEvaluation = true;
    TableTest::TearDown();
  }
  static std::u16string PlayText() { return fakes::TextOf(GetDlgItem(g_panel, IDC_PLAY)); }
  void RecordRuns() {
    for (int32_t i = 0; i < g_moduleCount; i++) g_modules[i].process = Record;
  }
};

TEST_F(EvaluateTest, DefaultPatchRunsInDependencyOrderSpeakerOnlyWhilePlaying) {
  RecordRuns();
  EvaluatePatch();
  // 3 reads 4 and 5, so it comes after both; they read 1 and 2, which have run by then. The
  // Speaker, 0, is left out while nothing plays.
  EXPECT_EQ(g_order, (std::vector<int32_t>{1, 2, 4, 5, 3}));
  EXPECT_EQ(fakes::Repaints(g_panel), 1);
  EXPECT_EQ(PlayText(), u"");
  EXPECT_FALSE(fakes::g_outputPaused);

  g_order.clear();
  g_playing = true;
  EvaluatePatch();
  EXPECT_EQ(g_order, (std::vector<int32_t>{1, 2, 4, 5, 3, 0}));
  EXPECT_TRUE(g_playing);
}

TEST_F(EvaluateTest, SourcesRunOnDemandAndUnwiredOutputsStillRun) {
  // Speaker <- Volume 1 <- Oscillator 2, and a free Noise at 3.
  for (int32_t i = 1; i < g_moduleCount; i++) LocalFreeBlock(i);
  // Creation puts a new block into the record, so the old blocks had to be freed first. It also
  // leaves g_moduleCount alone, which is why the count is set by hand.
  AddVolume(1, 0, 0);
  AddOscillator(2, 0, 0);
  AddNoise(3, 0, 0);
  g_moduleCount = 4;
  g_modules[0].inputs[0] = 1;
  g_modules[1].outputs[0] = 0;
  g_modules[1].inputs[0] = 2;
  g_modules[2].outputs[0] = 1;
  RecordRuns();
  EvaluatePatch();
  // 2 runs when 1 needs it, ahead of its own turn, and 3 runs although nothing reads it. Passes
  // that put off a module until it was ready would give 2, 3, 1.
  EXPECT_EQ(g_order, (std::vector<int32_t>{2, 1, 3}));
}

struct HaltCase {
  const char* name;
  bool playing;
  bool panel;
};

// Cut the link from Volume 5 into the Multiplier: no processor may run, a
// playing output pauses, and an open panel shows "...." and is repainted.
TEST_F(EvaluateTest, UnwiredInputHaltsBeforeAnyProcessor) {
  const HaltCase cases[] = {{"playing", true, true}, {"stopped", false, true}, {"no panel", true, false}};
  g_modules[3].inputs[1] = -1;
  g_modules[5].outputs[0] = -1;
  RecordRuns();
  for (const HaltCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The pause flag stays set from the case before; without the reset the stopped case would seem
    // to have paused the output.
    fakes::g_outputPaused = false;
    g_panel = c.panel ? fakes::NewWindow() : nullptr;  // a fresh one: no repaints yet
    g_playing = c.playing;
    EvaluatePatch();
    EXPECT_TRUE(g_order.empty());
    EXPECT_FALSE(g_playing);
    EXPECT_EQ(fakes::g_outputPaused, c.playing);
    if (c.panel) {
      EXPECT_EQ(PlayText(), u"....");
      EXPECT_EQ(fakes::Repaints(g_panel), 1);
    }
  }
}

// A ring of Volume 1 and Adder 2 never becomes ready: the evaluation ends and
// the patch counts as incomplete.
TEST_F(EvaluateTest, FeedbackRingHaltsInsteadOfLooping) {
  for (int32_t i = 1; i < g_moduleCount; i++) LocalFreeBlock(i);
  AddVolume(1, 0, 0);
  AddAdder(2, 0, 0);
  AddOscillator(3, 0, 0);
  g_moduleCount = 4;
  g_modules[0].inputs[0] = -1;
  g_modules[1].inputs[0] = 2;
  g_modules[2].outputs[0] = 1;
  g_modules[2].inputs[0] = 1;
  g_modules[1].outputs[0] = 2;
  g_modules[2].inputs[1] = 3;
  g_modules[3].outputs[0] = 2;
  RecordRuns();
  g_playing = true;
  EvaluatePatch();
  // Only the Oscillator, 3, is free of the ring. 1 waits for 2 and 2 for 1, so neither may run,
  // and the evaluation must still return.
  EXPECT_EQ(g_order, (std::vector<int32_t>{3}));
  EXPECT_FALSE(g_playing);
  EXPECT_TRUE(fakes::g_outputPaused);
  EXPECT_EQ(PlayText(), u"....");
}

TEST_F(EvaluateTest, UnwiredSpeakerHaltsOnlyWhenItWouldBeCalled) {
  g_modules[0].inputs[0] = -1;
  g_modules[3].outputs[0] = -1;
  RecordRuns();
  EvaluatePatch();
  EXPECT_EQ(g_order, (std::vector<int32_t>{1, 2, 4, 5, 3}));
  EXPECT_EQ(PlayText(), u"") << "stopped, the unwired Speaker is no halt";

  g_order.clear();
  g_playing = true;
  EvaluatePatch();
  // An unwired Speaker halts only at its own turn, after the others have run. An unwired input
  // elsewhere halts before any processor runs.
  EXPECT_EQ(g_order, (std::vector<int32_t>{1, 2, 4, 5, 3}));
  EXPECT_FALSE(g_playing);
  EXPECT_TRUE(fakes::g_outputPaused);
  EXPECT_EQ(PlayText(), u"....");
}

TEST_F(EvaluateTest, SpeakerAloneIsEvaluatedWithoutPasses) {
  for (int32_t i = 1; i < g_moduleCount; i++) LocalFreeBlock(i);
  g_moduleCount = 1;
  g_modules[0].inputs[0] = -1;
  RecordRuns();
  EvaluatePatch();
  EXPECT_TRUE(g_order.empty());
  EXPECT_EQ(fakes::Repaints(g_panel), 1);
  EXPECT_EQ(PlayText(), u"");
  // Playing makes the Speaker due, and with its input at -1 that is a halt, so it still does not
  // run.
  g_playing = true;
  EvaluatePatch();
  EXPECT_TRUE(g_order.empty());
  EXPECT_FALSE(g_playing);
}

// With the real processors: the Speaker's block is the Multiplier's, handed to
// the output ring, and the evaluation allocates nothing.
TEST_F(EvaluateTest, PlayingDefaultPatchFillsTheOutputWithoutAllocating) {
  g_playing = true;
  const int32_t allocations = fakes::g_allocations;
  EvaluatePatch();
  EXPECT_EQ(fakes::g_allocations, allocations);
  EXPECT_EQ(fakes::g_fillCount, 1);
  const int16_t* product = g_modules[3].samples;
  EXPECT_EQ(std::vector<int16_t>(g_modules[0].samples, g_modules[0].samples + kSamplesPerBlock),
            std::vector<int16_t>(product, product + kSamplesPerBlock));
  for (const auto& buffer : fakes::g_output)
    EXPECT_EQ(std::vector<int16_t>(buffer, buffer + kSamplesPerBlock),
              std::vector<int16_t>(product, product + kSamplesPerBlock));
  // Guards the comparisons above, which silent blocks would pass as well.
  EXPECT_NE(product[100], 0);
}

TEST_F(EvaluateTest, NoiseDrawsANewBlockAtEveryEvaluation) {
  AddNoise(6, 0, 0);
  g_moduleCount = 7;
  // The tick is all that the test changes between the two evaluations, so it must be what gives
  // the Noise a new block.
  fakes::g_tick = 1000;
  EvaluatePatch();
  std::vector<int16_t> first(g_modules[6].samples, g_modules[6].samples + kSamplesPerBlock);
  fakes::g_tick = 1001;
  EvaluatePatch();
  EXPECT_NE(first, std::vector<int16_t>(g_modules[6].samples, g_modules[6].samples + kSamplesPerBlock));
}

using Blocks = std::vector<std::vector<int16_t>>;
// Copies the samples, because the next evaluation writes into the same blocks.
Blocks AllBlocks() {
  Blocks blocks;
  for (int32_t i = 0; i < g_moduleCount; i++)
    blocks.emplace_back(g_modules[i].samples, g_modules[i].samples + kSamplesPerBlock);
  return blocks;
}

struct SkipCase {
  const char* change;
  // A plain function pointer, so the cases' lambdas capture nothing and work on globals only.
  void (*apply)();
  bool skipped;
};

// The default patch, a Noise and a Microphone: after each change the second
// evaluation is skipped or not as the case says, and its blocks, the output
// ring and the panel's repaint are those of an evaluation that runs everything.
TEST_F(EvaluateTest, AnEvaluationIsSkippedExactlyWhenNothingItReadsChanged) {
  const SkipCase cases[] = {
      {"nothing", [] {}, true},
      {"selection and play state", [] { g_selected = 2, g_playing = !g_playing; }, true},
      {"a frequency", [] { g_modules[1].param += 1; }, false},
      {"a phase", [] { g_modules[2].phase = 90; }, false},
      {"a waveform", [] { g_modules[1].waveform = 2; }, false},
      {"a level", [] { g_modules[4].param = 7; }, false},
      {"the tick, with a Noise", [] { fakes::g_tick++; }, false},
      {"one microphone sample", [] { g_modules[7].samples[9000] ^= 1; }, false},
      {"the sample rate", [] { g_sampleRate = 11025; }, false},
      {"the Multiplier's inputs swapped", [] { std::swap(g_modules[3].inputs[0], g_modules[3].inputs[1]); },
       false},
      {"a module added", [] { AddOscillator(8, 0, 0), g_moduleCount = 9; }, false},
      {"the last module gone", [] { LocalFreeBlock(7), g_moduleCount = 7; }, false},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.change);
    // Frees the blocks of the patch left by SetUp or by the case before. The cases that add or
    // remove a module also adjust g_moduleCount, so the loop covers just the blocks that exist.
    for (int32_t i = 0; i < g_moduleCount; i++) LocalFreeBlock(i);
    BuildDefaultPatch();
    AddNoise(6, 0, 0);
    AddMicrophone(7, 0, 0);
    g_moduleCount = 8;
    // Gives the Microphone's block known content. The product wraps at 16 bits: sample 9000 is
    // 63000 - 65536 = -2536, and the one-bit change makes it -2535.
    for (int32_t i = 0; i < kSamplesPerBlock; i++) g_modules[7].samples[i] = int16_t(i * 7);
    // Undoes what earlier cases did to the globals: the sample rate case leaves 11025 and the play
    // state case leaves g_playing false.
    g_sampleRate = 22050;
    g_playing = true;
    g_skipUnchangedEvaluation = true;
    EvaluatePatch();
    c.apply();
    const uint64_t skipped = g_skippedEvaluations;
    const int32_t fills = fakes::g_fillCount;
    const int paints = fakes::Repaints(g_panel);
    EvaluatePatch();
    EXPECT_EQ(g_skippedEvaluations - skipped, c.skipped ? 1u : 0u);
    // A skipped evaluation still has to hand the Speaker's block to the output ring: one fill
    // while playing, none in the case that turns playing off.
    EXPECT_EQ(fakes::g_fillCount - fills, g_playing ? 1 : 0);
    EXPECT_EQ(fakes::Repaints(g_panel) - paints, 1) << "a skipped evaluation still repaints the panel";
    const Blocks blocks = AllBlocks();
    const std::u16string play = PlayText();
    const bool paused = fakes::g_outputPaused;
    // A third evaluation with skipping off is the reference. The tick and the microphone samples
    // have not moved since the second, so all blocks, the Noise's too, must come out the same.
    g_skipUnchangedEvaluation = false;
    EvaluatePatch();
    EXPECT_EQ(PlayText(), play);
    EXPECT_EQ(fakes::g_outputPaused, paused);
    EXPECT_TRUE(blocks == AllBlocks());
    if (g_playing) {
      for (const auto& buffer : fakes::g_output)
        EXPECT_EQ(std::vector<int16_t>(buffer, buffer + kSamplesPerBlock), blocks[0]);
    }
  }
}

// A halted evaluation leaves no inputs behind: mending the patch runs it all.
TEST_F(EvaluateTest, AfterAHaltTheNextEvaluationRunsEverything) {
  g_skipUnchangedEvaluation = true;
  EvaluatePatch();
  g_modules[3].inputs[1] = -1;
  EvaluatePatch();
  // This restores exactly the inputs the first evaluation saw. If they were still remembered after
  // the halt, the next evaluation would be skipped.
  g_modules[3].inputs[1] = 5;
  const uint64_t skipped = g_skippedEvaluations;
  EvaluatePatch();
  EXPECT_EQ(g_skippedEvaluations, skipped);
  EvaluatePatch();
  // The full run has recorded its inputs, so the one after it is skipped again.
  EXPECT_EQ(g_skippedEvaluations, skipped + 1);
}

}  // namespace
