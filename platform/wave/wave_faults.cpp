// The --wave-fault grammar: names and name=K, separated by commas.
#include <algorithm>
#include <cstdlib>

#include "platform/wave/wave_virtual.h"

// Turns a comma-separated fault list into a VirtualWaveFaults record. ParseWaveFaults splits the
// text and ApplyFault sends an item with an equals sign to the indexed names and one without to
// the flags, so a flag with a value is refused, as is an indexed name without one. The first bad
// item ends the parse, leaving earlier ones applied.
static const char kFaultList[] =
    "no-output-device, no-format, open-fails, in-open-fails, write-fails=K, add-fails=K, "
    "prepare-fails=K";

// At most two digits pass, so atoi cannot overflow and no sign or space reaches it.
static bool ParseIndex(const std::string& text, int* index) {
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *index = std::atoi(text.c_str());
  return *index <= kMaxFaultIndex;
}

static bool ApplyFlag(const std::string& name, VirtualWaveFaults* faults) {
  if (name == "no-output-device")
    faults->noOutputDevice = true;
  else if (name == "no-format")
    faults->noFormat = true;
  else if (name == "open-fails")
    faults->openFails = true;
  else if (name == "in-open-fails")
    faults->inOpenFails = true;
  else
    return false;
  return true;
}

// Writes and adds gather one bit per index: write-fails=0,write-fails=3 gives the mask 9. For
// prepare-fails the smallest index wins, a negative field meaning none yet.
static bool ApplyIndexed(const std::string& name, int index, VirtualWaveFaults* faults) {
  if (name == "write-fails")
    faults->writeFails |= uint64_t(1) << index;
  else if (name == "add-fails")
    faults->addFails |= uint64_t(1) << index;
  else if (name == "prepare-fails")
    faults->prepareFails = faults->prepareFails < 0 ? index : std::min(faults->prepareFails, index);
  else
    return false;
  return true;
}

static bool ApplyFault(const std::string& item, VirtualWaveFaults* faults) {
  size_t equals = item.find('=');
  if (equals == std::string::npos) return ApplyFlag(item, faults);
  int index = 0;
  return ParseIndex(item.substr(equals + 1), &index) && ApplyIndexed(item.substr(0, equals), index, faults);
}

bool ParseWaveFaults(const std::string& spec, VirtualWaveFaults* faults, std::string* error) {
  *faults = VirtualWaveFaults{};
  if (spec.empty()) return true;
  size_t start = 0;
  // Reaching start == size lets the empty item after a trailing comma be seen and refused.
  while (start <= spec.size()) {
    size_t comma = std::min(spec.find(',', start), spec.size());
    std::string item = spec.substr(start, comma - start);
    if (!ApplyFault(item, faults)) {
      *error = "unknown wave fault '" + item + "' (known: " + kFaultList + "; K from 0 to " +
               std::to_string(kMaxFaultIndex) + ")";
      return false;
    }
    start = comma + 1;
  }
  return true;
}
