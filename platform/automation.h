// What scripts and tests can read of the running program: `state` output.
// The platform reports its own part; the program adds its keys through hooks.
#pragma once
#include <nlohmann/json.hpp>

using StateHook = void (*)(nlohmann::json& state);
void AddStateHook(StateHook hook);
nlohmann::json CollectState();
