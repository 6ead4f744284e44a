// The toolbar's editing commands: adding a module at the middle of the
// diagram and deleting the highlighted link or the selected module. Both
// sides of every link change together, and deletion renumbers the records
// after it, since the table stays contiguous.
#include <cstring>

#include "audio/audio.h"
#include "state/model.h"
#include "state/shared.h"
#include "state/layout.h"
#include "state/interaction.h"
#include "patch/patch.h"
#include "platform/core/memory.h"
#include "platform/core/window.h"
#include "resources/ids.h"

namespace {

struct AddCommand {
  int command;
  void (*add)(int32_t index, int32_t x, int32_t y);
};
constexpr AddCommand kAddCommands[] = {
    {ID_ADD_ADDER, AddAdder}, {ID_ADD_MULTIPLIER, AddMultiplier}, {ID_ADD_OSCILLATOR, AddOscillator},
    {ID_ADD_NOISE, AddNoise}, {ID_ADD_VOLUME, AddVolume},         {ID_ADD_MICROPHONE, AddMicrophone},
};

const AddCommand* FindAddCommand(int command) {
  for (const AddCommand& entry : kAddCommands)
    if (entry.command == command) return &entry;
  return nullptr;
}

// Removes the highlighted link on both sides; the selection stays.
void DeleteSelectedLink() {
  g_linkSelected = false;
  const int32_t m = g_selLinkModule, k = g_selLinkInput;
  if (m < 0 || m >= g_moduleCount || k < 0 || uint32_t(k) >= g_modules[m].inputCount) return;
  const int32_t s = g_modules[m].inputs[k];
  if (s < 0 || s >= g_moduleCount) return;
  g_modules[s].outputs[0] = -1;
  g_modules[m].inputs[k] = -1;
}

void Unlink(int32_t d) {
  for (int32_t j = 0; j < g_moduleCount; j++) {
    if (j == d) continue;
    Module& m = g_modules[j];
    for (uint32_t k = 0; k < m.inputCount; k++)
      if (m.inputs[k] == d) m.inputs[k] = -1;
    for (uint32_t k = 0; k < m.outputCount; k++)
      if (m.outputs[k] == d) m.outputs[k] = -1;
  }
}

void Renumber(int32_t d) {
  for (int32_t j = 0; j < g_moduleCount; j++) {
    Module& m = g_modules[j];
    for (uint32_t k = 0; k < m.inputCount; k++)
      if (m.inputs[k] > d) m.inputs[k]--;
    for (uint32_t k = 0; k < m.outputCount; k++)
      if (m.outputs[k] > d) m.outputs[k]--;
  }
  if (g_micModule > d) g_micModule--;
}

}  // namespace

void AddModuleCommand(int command) {
  const AddCommand* entry = FindAddCommand(command);
  if (!entry) return;
  if (g_moduleCount >= kMaxModules) {
    ShowErrorBox(u"A maximum of 20 Modules are allowed");
    return;
  }
  if (command == ID_ADD_MICROPHONE && g_micModule != -1) {
    ShowErrorBox(u"Only ONE Microphone is available!");
    return;
  }
  const int32_t index = g_moduleCount;
  // The record may have held a deleted module: a kind without a parameter
  // keeps none of its values (the patch's text and `state` show none).
  Module& record = g_modules[index];
  record.param = record.phase = record.waveform = 0;
  entry->add(index, g_diagramWidth / 2, g_diagramHeight / 2);
  // Without a block the module must not join the patch: the evaluator and its
  // panel would write and read through the null block. The window is closing.
  if (!g_modules[index].samples) {
    if (g_micModule == index) g_micModule = -1;
    return;
  }
  g_moduleCount++;
  OpenSelectedPanel(index);
  HaltIncompletePatch();
  RepaintMainWindow();
}

void DeleteCommand() {
  if (g_linkSelected)
    DeleteSelectedLink();
  else
    DeleteSelectedModule();
  HaltIncompletePatch();
  RepaintMainWindow();
}

void DeleteSelectedModule() {
  const int32_t d = g_selected;
  if (d <= 0 || d >= g_moduleCount) return;
  // Close the panel before any record moves: it belongs to record d.
  if (IsWindow(g_panel)) DestroyWindow(g_panel);
  g_panel = nullptr;
  if (d == g_micModule) {
    g_micModule = -1;
    ResetInput();
  }
  Unlink(d);
  LocalFree(g_modules[d].samples);
  std::memmove(&g_modules[d], &g_modules[d + 1], sizeof(Module) * size_t(g_moduleCount - 1 - d));
  g_moduleCount--;
  Renumber(d);
  OpenSelectedPanel(0);
  EvaluatePatch();
}
