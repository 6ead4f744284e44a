// What the panels report to scripts and tests through `state`.
#pragma once
#include <nlohmann/json.hpp>

// state["panel"] = {"class": the open panel's class name or null,
//                   "play": its Play button's text or null}.
void PanelStateJson(nlohmann::json& state);
