// The audio engine's part of the scripts' `state` output.
#pragma once
#include <nlohmann/json.hpp>

// state["audio"]: outputOpen, outputPaused, outputLost, outputPosition (samples played
// since the loop was queued), inputRecording, outCount, inCount.
void AudioStateJson(nlohmann::json& state);
