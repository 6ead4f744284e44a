// The add and delete commands of the main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "state/model.h"
#include "state/shared.h"
#include "state/layout.h"
#include "state/interaction.h"
#include "patch/patch.h"
#include "platform/core/memory.h"
#include "platform/core/window.h"
#include "resources/ids.h"
#include "table.h"

namespace {

using fakes::TableTest;

// Expected record of one module. A slot without a link is written as -1, while an empty list means
// the kind has no such slots, as with the Speaker's outputs.
struct Row {
  uint16_t iconId;
  std::vector<int32_t> inputs, outputs;
};

void ExpectTable(const std::vector<Row>& rows) {
  ASSERT_EQ(g_moduleCount, int32_t(rows.size()));
  for (int32_t i = 0; i < g_moduleCount; i++) {
    SCOPED_TRACE(i);
    const Module& m = g_modules[i];
    EXPECT_EQ(m.iconId, rows[i].iconId);
    EXPECT_EQ(std::vector<int32_t>(m.inputs, m.inputs + m.inputCount), rows[i].inputs);
    EXPECT_EQ(std::vector<int32_t>(m.outputs, m.outputs + m.outputCount), rows[i].outputs);
  }
}

// Both sides of every link agree and name records in use.
void ExpectLinksAgree() {
  for (int32_t d = 0; d < g_moduleCount; d++) {
    const Module& m = g_modules[d];
    for (uint32_t k = 0; k < m.inputCount; k++) {
      const int32_t s = m.inputs[k];
      if (s == -1) continue;
      // Index 0 is no valid source because the Speaker has no output, and a module may not feed
      // itself.
      ASSERT_TRUE(s > 0 && s < g_moduleCount && s != d) << d << " input " << k << " = " << s;
      EXPECT_EQ(g_modules[s].outputs[0], d);
    }
    if (m.outputCount == 0 || m.outputs[0] == -1) continue;
    const Module& to = g_modules[m.outputs[0]];
    // Exactly one input may hold d: 0 means a link known to one side only, 2 means the single
    // output was wired to both inputs of one module.
    EXPECT_EQ(std::count(to.inputs, to.inputs + to.inputCount, d), 1) << d << " feeds " << m.outputs[0];
  }
}

int32_t g_runs = 0;
// Matches the type of a module's process pointer, so it can stand in for a real processor and only
// count the call.
void CountRun(int32_t) { g_runs++; }

class EditingTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    BuildDefaultPatch();
    g_panel = fakes::NewWindow();
  }
  static std::u16string PlayText() { return fakes::TextOf(GetDlgItem(g_panel, IDC_PLAY)); }
  void Select(int32_t index) { g_selected = index; }
  void CountProcessorRuns() {
    g_runs = 0;
    for (int32_t i = 0; i < g_moduleCount; i++) g_modules[i].process = CountRun;
  }
};

TEST_F(EditingTest, AddOpensTheNewModulesPanelHaltsAndRepaints) {
  // The middle of 241 by 221 is (120, 110) in whole numbers. The rectangle starts 8 before it,
  // hence 112 and 102 below.
  g_diagramWidth = 241;
  g_diagramHeight = 221;
  g_playing = true;
  const Window old = g_panel;
  AddModuleCommand(ID_ADD_NOISE);
  EXPECT_EQ(g_moduleCount, 7);
  EXPECT_EQ(g_selected, 6);
  // A Noise has no inputs and the default patch is fully wired, so the halt comes from the add
  // itself, not from an unwired input.
  EXPECT_FALSE(g_playing);
  EXPECT_TRUE(fakes::g_outputPaused);
  EXPECT_EQ(g_modules[6].iconId, IDI_NOISE);
  EXPECT_EQ(g_modules[6].rect[kLeft], 112);
  EXPECT_EQ(g_modules[6].rect[kTop], 102);
  // The new panel is the one the halt marks and repaints.
  EXPECT_FALSE(IsWindow(old));
  EXPECT_EQ(fakes::ClassOf(g_panel), "NoiseClass");
  EXPECT_EQ(PlayText(), u"....");
  EXPECT_EQ(fakes::Repaints(g_panel), 1);
  EXPECT_EQ(fakes::Repaints(g_mainWindow), 1);
  EXPECT_TRUE(fakes::g_boxes.empty());
}

TEST_F(EditingTest, EachAddCommandAddsItsKindAtTheMiddleAndSelectsIt) {
  const std::pair<int, uint16_t> commands[] = {
      {ID_ADD_ADDER, IDI_ADDER}, {ID_ADD_MULTIPLIER, IDI_MULTIPLIER}, {ID_ADD_OSCILLATOR, IDI_OSCILLATOR},
      {ID_ADD_NOISE, IDI_NOISE}, {ID_ADD_VOLUME, IDI_VOLUME},         {ID_ADD_MICROPHONE, IDI_MICROPHONE},
  };
  // The default patch fills 0 to 5, so the six adds land on 6 to 11 and the Microphone, added
  // last, on 11.
  int32_t index = 6;
  for (auto [command, icon] : commands) {
    SCOPED_TRACE(command);
    AddModuleCommand(command);
    ASSERT_EQ(g_moduleCount, index + 1);
    EXPECT_EQ(g_selected, index);
    EXPECT_EQ(g_modules[index].iconId, icon);
    EXPECT_EQ(g_modules[index].rect[kLeft] + 8, 120);
    EXPECT_EQ(g_modules[index].rect[kTop] + 8, 110);
    EXPECT_EQ(PlayText(), u"....");
    index++;
  }
  EXPECT_EQ(g_micModule, 11);
  ExpectLinksAgree();
}

TEST_F(EditingTest, TwentyModulesIsTheLimitForEveryAddCommand) {
  for (int i = 0; i < 13; i++) AddModuleCommand(ID_ADD_VOLUME);
  ASSERT_EQ(g_moduleCount, 19);
  AddModuleCommand(ID_ADD_MICROPHONE);
  ASSERT_EQ(g_moduleCount, 20);
  // The patch now holds 20 modules including a Microphone, so the last command here breaks two
  // rules at once. Only the limit's message may appear, so the limit takes precedence over the
  // single Microphone.
  for (int command :
       {ID_ADD_ADDER, ID_ADD_MULTIPLIER, ID_ADD_OSCILLATOR, ID_ADD_NOISE, ID_ADD_VOLUME, ID_ADD_MICROPHONE}) {
    SCOPED_TRACE(command);
    fakes::g_boxes.clear();
    const Window panel = g_panel;
    AddModuleCommand(command);
    EXPECT_EQ(g_moduleCount, 20);
    EXPECT_EQ(fakes::g_boxes, std::vector<std::string>{"Error: A maximum of 20 Modules are allowed"});
    EXPECT_EQ(g_panel, panel);
  }
}

TEST_F(EditingTest, OneMicrophoneUntilItIsDeleted) {
  AddModuleCommand(ID_ADD_MICROPHONE);
  ASSERT_EQ(g_micModule, 6);
  ASSERT_TRUE(fakes::g_capturing);
  AddModuleCommand(ID_ADD_MICROPHONE);
  EXPECT_EQ(g_moduleCount, 7);
  EXPECT_EQ(fakes::g_boxes, std::vector<std::string>{"Error: Only ONE Microphone is available!"});

  Select(6);
  DeleteCommand();
  EXPECT_EQ(g_micModule, -1);
  EXPECT_FALSE(fakes::g_capturing);
  AddModuleCommand(ID_ADD_MICROPHONE);
  EXPECT_EQ(g_micModule, 6);
  EXPECT_EQ(g_moduleCount, 7);
}

TEST_F(EditingTest, AddWhoseBlockFailsLeavesThePatchAlone) {
  FailNthAllocation(1);
  AddModuleCommand(ID_ADD_MICROPHONE);
  EXPECT_EQ(g_moduleCount, 6);
  // AddMicrophone names the module before it makes the block, so the command has to take the name
  // back after a failure.
  EXPECT_EQ(g_micModule, -1);
  EXPECT_EQ(fakes::g_boxes, std::vector<std::string>{"Error: Unable to create Microphone Buffer"});
  EXPECT_TRUE(fakes::g_closeAsked);
  EXPECT_FALSE(fakes::g_capturing);
}

// Index 3 goes, so the Volumes move from 4 and 5 to 3 and 4 and the Oscillators' outputs follow
// them. The Speaker's input and the Volumes' outputs pointed at 3 and become -1.
TEST_F(EditingTest, DeletingTheMultiplierUnlinksBothSides) {
  Select(3);
  DeleteCommand();
  ExpectTable({{IDI_SPEAKER, {-1}, {}},
               {IDI_OSCILLATOR, {}, {3}},
               {IDI_OSCILLATOR, {}, {4}},
               {IDI_VOLUME, {1}, {-1}},
               {IDI_VOLUME, {2}, {-1}}});
  EXPECT_EQ(g_selected, 0);
  EXPECT_EQ(fakes::g_liveBlocks, 5);
  ExpectLinksAgree();
}

// All later records move down by one and the links to them follow: the Speaker's input 3 becomes
// 2, the Multiplier's 4 and 5 become 3 and 4. The Volume that Oscillator 1 fed, now at 3, has lost
// its input, which halts the evaluation before any processor runs.
TEST_F(EditingTest, DeletingOscillatorOneRenumbersAndTheEvaluationHalts) {
  g_playing = true;
  CountProcessorRuns();
  Select(1);
  DeleteCommand();
  ExpectTable({{IDI_SPEAKER, {2}, {}},
               {IDI_OSCILLATOR, {}, {4}},
               {IDI_MULTIPLIER, {3, 4}, {0}},
               {IDI_VOLUME, {-1}, {2}},
               {IDI_VOLUME, {1}, {2}}});
  EXPECT_EQ(g_runs, 0);
  EXPECT_FALSE(g_playing);
  EXPECT_TRUE(fakes::g_outputPaused);
  // The Speaker's panel replaces the deleted module's one before the
  // evaluation, so the halt marks it.
  EXPECT_EQ(fakes::ClassOf(g_panel), "SpeakerClass");
  EXPECT_EQ(PlayText(), u"....");
  ExpectLinksAgree();
}

TEST_F(EditingTest, DeletingBeforeTheMicrophoneKeepsItNamed) {
  AddModuleCommand(ID_ADD_MICROPHONE);
  // The address is kept to show that the record takes its block along from 6 to 5 rather than
  // getting a new one.
  const int16_t* micBlock = g_modules[6].samples;
  Select(2);
  DeleteCommand();
  EXPECT_EQ(g_micModule, 5);
  EXPECT_EQ(g_modules[5].iconId, IDI_MICROPHONE);
  EXPECT_EQ(g_modules[5].samples, micBlock);
  EXPECT_TRUE(fakes::g_capturing);
}

TEST_F(EditingTest, DeletingAHighlightedLinkKeepsModulesAndSelection) {
  Select(2);
  // Marks the link from the Multiplier, 3, to the Speaker. The add then selects module 6, yet the
  // delete removes the link, since a highlighted link comes before the selected module.
  g_linkSelected = true;
  g_selLinkModule = 0;
  g_selLinkInput = 0;
  AddModuleCommand(ID_ADD_ADDER);  // a highlighted link survives an add
  const Window addersPanel = g_panel;
  DeleteCommand();
  EXPECT_FALSE(g_linkSelected);
  EXPECT_EQ(g_moduleCount, 7);
  EXPECT_EQ(g_selected, 6);
  EXPECT_EQ(g_modules[0].inputs[0], -1);
  EXPECT_EQ(g_modules[3].outputs[0], -1);
  EXPECT_EQ(g_modules[3].inputs[0], 4);
  EXPECT_EQ(g_panel, addersPanel) << "only the add replaced the panel";
  EXPECT_TRUE(IsWindow(addersPanel));
  ExpectLinksAgree();
}

TEST_F(EditingTest, DeleteWithTheSpeakerSelectedOnlyHalts) {
  std::vector<Module> before(g_modules, g_modules + kMaxModules);
  const Window panel = g_panel;
  g_playing = true;
  DeleteCommand();
  // Compares all kMaxModules records byte by byte, so a change in an unused slot is caught too.
  EXPECT_EQ(std::memcmp(before.data(), g_modules, sizeof(Module) * kMaxModules), 0);
  EXPECT_FALSE(g_playing);
  EXPECT_TRUE(fakes::g_outputPaused);
  EXPECT_EQ(g_panel, panel);
  EXPECT_EQ(PlayText(), u"....");
  EXPECT_EQ(fakes::Repaints(g_panel), 1);
  EXPECT_EQ(fakes::Repaints(g_mainWindow), 1);
  EXPECT_TRUE(fakes::g_boxes.empty());
}

}  // namespace
