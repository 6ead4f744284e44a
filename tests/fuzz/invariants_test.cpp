// The session's invariant check itself: it passes the default patch and names
// each kind of broken table, so a quiet random session means something.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "state/model.h"
#include "state/layout.h"
#include "state/interaction.h"
#include "patch/patch.h"
#include "platform/core/memory.h"
#include "resources/ids.h"
#include "tests/fuzz/harness.h"

namespace {

// Breaks the default six-module patch in one way at a time and compares the checker's answer with
// the exact fault text. SetUp builds the patch and keeps a byte copy of its records; Restore puts
// that copy and the related globals back before each case, so no case sees the damage of the one
// before. The copy also keeps the sample pointers that TearDown frees.
class InvariantCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    g_modules = static_cast<Module*>(LocalAllocZeroed(kMaxModules * sizeof(Module)));
    g_blockBytes = kSamplesPerBlock * 2;
    g_diagramWidth = 240;
    g_minFrequency = 1;
    BuildDefaultPatch();
    std::memcpy(pristine_, g_modules, sizeof pristine_);
  }
  void TearDown() override {
    // Freed through the copy, because a case may have cleared a pointer in the live table or
    // swapped its records.
    for (int32_t i = 0; i < 6; ++i) LocalFree(pristine_[i].samples);
    LocalFree(g_modules);
    g_modules = nullptr;
    g_moduleCount = 0;
  }
  // Copying the records is not enough: some cases change the count, the selection or the
  // Microphone index instead.
  void Restore() {
    std::memcpy(g_modules, pristine_, sizeof pristine_);
    g_moduleCount = 6;
    g_selected = 0;
    g_micModule = -1;
    g_linkSelected = false;
  }
  Module pristine_[6];
};

TEST_F(InvariantCheck, DefaultPatchPassesAndEveryBreakIsNamed) {
  EXPECT_EQ(CheckPatchInvariants(), "");
  struct Case {
    void (*breakIt)();
    const char* fault;
  };
  // Records are checked in rising order and the first fault wins, so the module named need not be
  // the one changed: a wrong input in module 4 is reported by module 1, whose output still names
  // 4.
  const Case cases[] = {
      {[] { g_modules[4].inputs[0] = 2; }, "module 1: output names 4, which holds it in 0 inputs"},
      {[] { g_modules[1].outputs[0] = -1; }, "module 4: input 0 names 1 whose output names -1"},
      {[] { g_modules[3].inputs[1] = 4; }, "module 4: output names 3, which holds it in 2 inputs"},
      {[] { g_modules[0].inputs[0] = 0; }, "module 0: input names itself"},
      {[] { g_modules[3].inputs[0] = 0; }, "module 3: input names the Speaker"},
      {[] { g_modules[0].inputs[0] = 6; }, "module 0: input names record 6"},
      {[] { g_modules[5].iconId = IDI_SPEAKER; }, "module 5: a second Speaker"},
      {[] { std::swap(g_modules[0], g_modules[1]); }, "record 0 is not the Speaker"},
      {[] { g_moduleCount = 21; }, "module count 21 outside 1..20"},
      {[] { g_selected = 6; }, "selected module 6 is not in the patch"},
      {[] { g_micModule = 2; }, "g_micModule is 2 without a Microphone"},
      {[] { g_modules[2].iconId = IDI_MICROPHONE; }, "module 2: Microphone, but g_micModule is -1"},
      {[] { g_modules[4].param = 101; }, "module 4: level 101 out of range"},
      {[] { g_modules[1].waveform = 4; }, "module 1: waveform 4 out of range"},
      {[] { g_modules[2].samples = nullptr; }, "module 2: no sample block"},
      {[] { g_linkSelected = true, g_selLinkModule = 1, g_selLinkInput = 0; },
       "highlighted link 1/0 is not a wired input"},
  };
  for (const Case& c : cases) {
    Restore();
    c.breakIt();
    EXPECT_EQ(CheckPatchInvariants(), c.fault);
  }
}

}  // namespace
