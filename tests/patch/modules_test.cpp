// Module creation, the kinds' defaults and the default patch.
#include <gtest/gtest.h>

#include <cstring>

#include "dsp/processors.h"
#include "state/model.h"
#include "state/shared.h"
#include "patch/patch.h"
#include "platform/core/memory.h"
#include "platform/core/window.h"
#include "table.h"

namespace {

using fakes::TableTest;
using AddFn = void (*)(int32_t, int32_t, int32_t);

constexpr int32_t kJunk = 0x5A5A5A5A;

struct KindCase {
  const char* name;
  AddFn add;
  uint16_t iconId;
  const char16_t* className;
  WindowProc panelProc;
  uint32_t inputs, outputs;
  ProcessFn process;
  int32_t param, phase, waveform;  // kJunk where the kind leaves them alone
  const char* bufferError;
};

const KindCase kKinds[] = {
    {"Speaker", AddSpeaker, 111, u"SpeakerClass", fakes::SpeakerProc, 1, 0, ProcessSpeaker, 1, kJunk, kJunk,
     "Unable to create Speaker Buffer"},
    {"Adder", AddAdder, 112, u"AdderClass", fakes::AdderProc, 2, 1, ProcessAdder, kJunk, kJunk, kJunk,
     "Unable to create Adder Buffer"},
    {"Oscillator", AddOscillator, 113, u"OscillatorClass", fakes::OscillatorProc, 0, 1, ProcessOscillator,
     400, 0, 1, "Unable to create Oscillator Buffer"},
    {"Multiplier", AddMultiplier, 114, u"MultiplierClass", fakes::MultiplierProc, 2, 1, ProcessMultiplier,
     kJunk, kJunk, kJunk, "Unable to create Multiplier Buffer"},
    {"Noise", AddNoise, 115, u"NoiseClass", fakes::NoiseProc, 0, 1, ProcessNoise, kJunk, kJunk, kJunk,
     "Unable to create Noise Buffer"},
    {"Volume", AddVolume, 116, u"VolumeClass", fakes::VolumeProc, 1, 1, ProcessVolume, 50, kJunk, kJunk,
     "Unable to create Volume Buffer"},
    {"Microphone", AddMicrophone, 117, u"MicrophoneClass", fakes::MicrophoneProc, 0, 1, ProcessMicrophone,
     kJunk, kJunk, kJunk, "Unable to create Microphone Buffer"},
};

// Every creation rewrites a record full of leftovers; the Speaker alone
// leaves its link slots to the default patch.
TEST_F(TableTest, EachKindWritesItsRecordOverLeftovers) {
  for (const KindCase& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    std::memset(&g_modules[3], 0x5A, sizeof(Module));
    kind.add(3, 100, 50);
    const Module& m = g_modules[3];
    EXPECT_EQ(m.rect[kLeft], 92);
    EXPECT_EQ(m.rect[kTop], 42);
    EXPECT_EQ(m.rect[kRight], 108);
    EXPECT_EQ(m.rect[kBottom], 58);
    EXPECT_EQ(m.iconId, kind.iconId);
    EXPECT_EQ(std::u16string(m.className), kind.className);
    EXPECT_EQ(m.panelProc, kind.panelProc);
    EXPECT_EQ(m.inputCount, kind.inputs);
    EXPECT_EQ(m.outputCount, kind.outputs);
    EXPECT_EQ(m.process, kind.process);
    EXPECT_EQ(m.param, kind.param);
    EXPECT_EQ(m.phase, kind.phase);
    EXPECT_EQ(m.waveform, kind.waveform);
    const int32_t slot = kind.iconId == 111 ? kJunk : -1;
    for (int32_t k = 0; k < kMaxSlots; k++) {
      EXPECT_EQ(m.inputs[k], slot);
      EXPECT_EQ(m.outputs[k], slot);
    }
    ASSERT_NE(m.samples, nullptr);
    for (int32_t i = 0; i < kSamplesPerBlock; i++) ASSERT_EQ(m.samples[i], 0);
    LocalFreeBlock(3);
  }
  EXPECT_EQ(g_moduleCount, 0) << "creation leaves the count to its caller";
}

TEST_F(TableTest, BlockAllocationFailureReportsAndClosesTheProgram) {
  for (const KindCase& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    fakes::Reset();
    g_micModule = -1;
    FailNthAllocation(1);
    kind.add(4, 100, 50);
    EXPECT_EQ(g_modules[4].samples, nullptr);
    const std::vector<std::string> expected = {
        std::string("MessageBox Error: ") + kind.bufferError,
        "SendMessage main 16 0",  // WM_CLOSE to the main window
    };
    EXPECT_EQ(fakes::g_log, expected);
  }
  EXPECT_EQ(g_micModule, 4) << "the Microphone is named before its block is made";
}

TEST_F(TableTest, MicrophoneStartsCaptureThenArmsTheTimer) {
  AddMicrophone(2, 100, 50);
  EXPECT_EQ(g_micModule, 2);
  EXPECT_EQ(fakes::g_log, (std::vector<std::string>{"StartCapture", "SetTimer main 101 250"}));
  LocalFreeBlock(2);
}

TEST_F(TableTest, MicrophoneCaptureFailureReportsAndCloses) {
  fakes::g_startCaptureResult = 1;
  AddMicrophone(2, 100, 50);
  EXPECT_EQ(g_micModule, 2);
  EXPECT_NE(g_modules[2].samples, nullptr);
  EXPECT_EQ(fakes::g_log,
            (std::vector<std::string>{"StartCapture", "MessageBox Error: Unable to record Audio",
                                      "SendMessage main 16 0"}));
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
  EXPECT_EQ(fakes::g_log, (std::vector<std::string>{"MessageBox Error: Unable to create Oscillator Buffer",
                                                    "SendMessage main 16 0"}));
  // What start-up does next: no panel opens on a patch that does not exist.
  OpenSelectedPanel(0);
  EXPECT_EQ(g_panel, nullptr);
  EXPECT_TRUE(fakes::Lines("CreateWindowEx").empty());
}

}  // namespace
