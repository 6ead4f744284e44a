// The patch's part of the state output: the shared patch state and every
// module in use, read straight from the module table.
#include "patch/automation.h"

#include <nlohmann/json.hpp>

#include "state/model.h"
#include "state/shared.h"
#include "state/interaction.h"
#include "resources/ids.h"

namespace {

// Builds the "patch" entry of a JSON state object. PatchStateJson walks the module table, and
// ModuleJson turns each record into an object, with the kind as a word and the slots as lists. The
// module table is only read, and other keys in the given state are left alone. An icon id without
// a case gives an empty kind.
const char* KindName(uint16_t iconId) {
  switch (iconId) {
    case IDI_SPEAKER: return "Speaker";
    case IDI_OSCILLATOR: return "Oscillator";
    case IDI_NOISE: return "Noise";
    case IDI_MICROPHONE: return "Microphone";
    case IDI_VOLUME: return "Volume";
    case IDI_ADDER: return "Adder";
    case IDI_MULTIPLIER: return "Multiplier";
    default: return "";
  }
}

nlohmann::json Slots(const int32_t* slots, uint32_t count) {
  // Made as an array from the start, so a module with no slots gives [] and not null.
  nlohmann::json list = nlohmann::json::array();
  // The second test keeps a count above kMaxSlots from reading past the slots.
  for (uint32_t k = 0; k < count && k < uint32_t(kMaxSlots); k++) list.push_back(slots[k]);
  return list;
}

nlohmann::json ModuleJson(int32_t index) {
  const Module& m = g_modules[index];
  return {
      {"index", index},
      {"kind", KindName(m.iconId)},
      {"iconId", m.iconId},
      {"rect", {m.rect[kLeft], m.rect[kTop], m.rect[kRight], m.rect[kBottom]}},
      {"inputs", Slots(m.inputs, m.inputCount)},
      {"outputs", Slots(m.outputs, m.outputCount)},
      {"param", m.param},
      {"phase", m.phase},
      {"waveform", m.waveform},
  };
}

}  // namespace

void PatchStateJson(nlohmann::json& state) {
  nlohmann::json modules = nlohmann::json::array();
  // A null table gives an empty list, while moduleCount is still reported as it stands.
  for (int32_t i = 0; g_modules && i < g_moduleCount; i++) modules.push_back(ModuleJson(i));
  state["patch"] = {
      {"moduleCount", g_moduleCount},   {"selected", g_selected},
      {"micModule", g_micModule},       {"playing", g_playing},
      {"linkSelected", g_linkSelected}, {"selLinkModule", g_selLinkModule},
      {"selLinkInput", g_selLinkInput}, {"modules", modules},
  };
}
