// What scripts and tests can read of the running program: `state` output.
// The platform reports its own part; the program adds its keys through hooks.
#pragma once
#include <nlohmann/json.hpp>
#include "platform/core/types.h"

using StateHook = void (*)(nlohmann::json& state);
void AddStateHook(StateHook hook);
nlohmann::json CollectState();

// Per-class extra fields of each window in `windows` (e.g. checked,
// position): describe adds keys to the window's object. One per class name;
// registering again replaces it, nullptr removes it.
using WindowDescriber = void (*)(Window window, nlohmann::json& entry);
void SetWindowDescriber(const char16_t* className, WindowDescriber describe);
// Hooks run after the platform's part and may replace its keys: the dialogs
// set `modal` (null by default) and the shell adds `menubar` and `menu`.

// UTF-16 text as UTF-8 for state output (a lone surrogate becomes U+FFFD).
std::string ToUtf8(const std::u16string& text);
