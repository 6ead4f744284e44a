// The patch's part of the program state that scripts and tests read.
#pragma once
#include <nlohmann/json_fwd.hpp>

// Fills state["patch"]: the shared patch state and every module in use.
void PatchStateJson(nlohmann::json& state);
