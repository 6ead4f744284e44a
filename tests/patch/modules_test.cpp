// Module creation, the kinds' defaults and the default patch.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "state/model.h"
#include "state/shared.h"
#include "patch/patch.h"
#include "patch/patch_file.h"
#include "platform/core/memory.h"
#include "platform/core/window.h"
#include "table.h"

namespace {

using fakes::TableTest;
using AddFn = void (*)(int32_t, int32_t, int32_t);

constexpr int32_t kJunk = 0x5A5A5A5A;

// Each kind as the rest of the program meets it, created at (100, 50): the
// patch text names it with its defaults, a selection opens its panel, its
// slots take that many links, and a block that cannot be made says which kind.
struct KindCase {
  AddFn add;
  const char* line;  // its line in the patch text
  const char* panelClass;
  uint32_t inputs, outputs;
  const char* bufferError;
};

const KindCase kKinds[] = {
    {AddSpeaker, "module 0 Speaker x=100 y=50 zoom=1", "SpeakerClass", 1, 0,
     "Unable to create Speaker Buffer"},
    {AddAdder, "module 0 Adder x=100 y=50", "AdderClass", 2, 1, "Unable to create Adder Buffer"},
    {AddOscillator, "module 0 Oscillator x=100 y=50 frequency=400 phase=0 waveform=sine", "OscillatorClass",
     0, 1, "Unable to create Oscillator Buffer"},
    {AddMultiplier, "module 0 Multiplier x=100 y=50", "MultiplierClass", 2, 1,
     "Unable to create Multiplier Buffer"},
    {AddNoise, "module 0 Noise x=100 y=50", "NoiseClass", 0, 1, "Unable to create Noise Buffer"},
    {AddVolume, "module 0 Volume x=100 y=50 level=50", "VolumeClass", 1, 1, "Unable to create Volume Buffer"},
    {AddMicrophone, "module 0 Microphone x=100 y=50", "MicrophoneClass", 0, 1,
     "Unable to create Microphone Buffer"},
};

// Every creation rewrites a record full of leftovers; the Speaker alone
// leaves its link slots to the default patch. (The processors run through
// the records these calls make: see the dsp tests.)
TEST_F(TableTest, EachKindWritesItsRecordOverLeftovers) {
  for (const KindCase& kind : kKinds) {
    SCOPED_TRACE(kind.line);
    std::memset(&g_modules[0], 0x5A, sizeof(Module));
    kind.add(0, 100, 50);
    EXPECT_EQ(g_moduleCount, 0) << "creation leaves the count to its caller";
    Module& m = g_modules[0];
    EXPECT_EQ(m.inputCount, kind.inputs);
    EXPECT_EQ(m.outputCount, kind.outputs);
    const bool speaker = kind.outputs == 0;
    for (int32_t k = 0; k < kMaxSlots; k++) {
      EXPECT_EQ(m.inputs[k], speaker ? kJunk : -1);
      EXPECT_EQ(m.outputs[k], speaker ? kJunk : -1);
      if (speaker) m.inputs[k] = m.outputs[k] = -1;
    }
    ASSERT_NE(m.samples, nullptr);
    for (int32_t i = 0; i < kSamplesPerBlock; i++) ASSERT_EQ(m.samples[i], 0);
    g_moduleCount = 1;
    EXPECT_EQ(PatchToText(), std::string("zelvatro-patch 1\n") + kind.line + "\n");
    OpenSelectedPanel(0);
    EXPECT_EQ(fakes::ClassOf(g_panel), kind.panelClass);
    g_moduleCount = 0;
    LocalFreeBlock(0);
  }
}

TEST_F(TableTest, BlockAllocationFailureReportsAndClosesTheProgram) {
  for (const KindCase& kind : kKinds) {
    SCOPED_TRACE(kind.line);
    fakes::Reset();
    g_micModule = -1;
    FailNthAllocation(1);
    kind.add(4, 100, 50);
    EXPECT_EQ(g_modules[4].samples, nullptr);
    EXPECT_EQ(fakes::g_boxes, std::vector<std::string>{std::string("Error: ") + kind.bufferError});
    EXPECT_TRUE(fakes::g_closeAsked);
    EXPECT_FALSE(fakes::g_capturing);
    EXPECT_TRUE(fakes::g_timers.empty());
  }
  EXPECT_EQ(g_micModule, 4) << "the Microphone is named before its block is made";
}

TEST_F(TableTest, MicrophoneStartsCaptureAndArmsTheTimer) {
  AddMicrophone(2, 100, 50);
  EXPECT_EQ(g_micModule, 2);
  EXPECT_TRUE(fakes::g_capturing);
  EXPECT_EQ(fakes::g_timers, (std::map<uint32_t, uint32_t>{{101, 250}}));
  EXPECT_FALSE(fakes::g_closeAsked);
  LocalFreeBlock(2);
}

TEST_F(TableTest, MicrophoneCaptureFailureReportsAndCloses) {
  fakes::g_startCaptureResult = 1;
  AddMicrophone(2, 100, 50);
  EXPECT_EQ(g_micModule, 2);
  EXPECT_NE(g_modules[2].samples, nullptr);
  EXPECT_EQ(fakes::g_boxes, std::vector<std::string>{"Error: Unable to record Audio"});
  EXPECT_TRUE(fakes::g_closeAsked);
  EXPECT_TRUE(fakes::g_timers.empty()) << "no capture ticks without a capture";
  LocalFreeBlock(2);
}

struct DefaultRow {
  uint16_t iconId;
  int32_t x, y;
  int32_t param;
  std::vector<int32_t> inputs, outputs;
};

TEST_F(TableTest, DefaultPatchIsTwoSinesThroughVolumesMultiplied) {
  BuildDefaultPatch();
  const DefaultRow rows[] = {
      {111, 220, 100, 1, {3}, {}},     {113, 40, 60, 4, {}, {4}},    {113, 40, 140, 600, {}, {5}},
      {114, 150, 100, 0, {4, 5}, {0}}, {116, 100, 60, 50, {1}, {3}}, {116, 100, 140, 50, {2}, {3}},
  };
  ASSERT_EQ(g_moduleCount, 6);
  EXPECT_EQ(g_selected, 0);
  for (int32_t i = 0; i < 6; i++) {
    SCOPED_TRACE(i);
    const Module& m = g_modules[i];
    const DefaultRow& row = rows[i];
    EXPECT_EQ(m.iconId, row.iconId);
    EXPECT_EQ(m.rect[kLeft] + 8, row.x);
    EXPECT_EQ(m.rect[kTop] + 8, row.y);
    if (row.iconId != 114) {
      EXPECT_EQ(m.param, row.param);
    }
    ASSERT_EQ(m.inputCount, row.inputs.size());
    ASSERT_EQ(m.outputCount, row.outputs.size());
    for (uint32_t k = 0; k < m.inputCount; k++) EXPECT_EQ(m.inputs[k], row.inputs[k]);
    for (uint32_t k = 0; k < m.outputCount; k++) EXPECT_EQ(m.outputs[k], row.outputs[k]);
  }
  EXPECT_EQ(g_modules[1].phase, 0);
  EXPECT_EQ(g_modules[2].waveform, 1);
}

// Once the window is closing a half-built patch must never be evaluated or
// shown: the build stops and frees what it made.
TEST_F(TableTest, DefaultPatchStopsAtTheFirstBlockFailure) {
  FailNthAllocation(3);
  BuildDefaultPatch();
  EXPECT_EQ(g_moduleCount, 0);
  EXPECT_EQ(fakes::g_liveBlocks, 0);
  EXPECT_EQ(fakes::g_boxes, std::vector<std::string>{"Error: Unable to create Oscillator Buffer"});
  EXPECT_TRUE(fakes::g_closeAsked);
  // What start-up does next: no panel opens on a patch that does not exist.
  OpenSelectedPanel(0);
  EXPECT_EQ(g_panel, nullptr);
}

}  // namespace
