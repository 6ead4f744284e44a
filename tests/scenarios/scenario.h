// Helpers for the user scenarios: where things are on the screen, script
// lines that reach them, the recording as samples, and the block the patch
// should sound, computed by the evaluator on a copy of the program's patch.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/testrun.h"

// The diagram's top row on the screen: the 26-row top bar, then the 86-row
// panel strip and its one-row gap.
constexpr int kDiagramTop = 113;
constexpr int kRate = 22050;
constexpr int kBlock = 16384;

// Script lines. Diagram points are given in diagram coordinates.
std::string TapAt(int x, int y);
std::string TapInDiagram(int x, int y);
std::string DragInDiagram(int x1, int y1, int x2, int y2);
std::string Toolbar(int command);  // tap on the toolbar button of that command
std::string PanelPlay();           // the open panel's Play/Stop button
// Moves the just-added module from the middle of the diagram to (x, y).
std::string AddAt(int command, int x, int y);
// Deletes modules 1 to 5 of the default patch, leaving the Speaker alone.
std::string DeleteDownToSpeaker();

const nlohmann::json& Modules(const nlohmann::json& state);
int CentreX(const nlohmann::json& module);
int CentreY(const nlohmann::json& module);

std::vector<int16_t> ReadWav(const std::string& path, int* rate = nullptr);
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples);

// The Speaker's block for the patch in state["patch"] (no Noise: its block
// depends on the clock), evaluated while playing; mic is the Microphone's block.
std::vector<int16_t> ExpectedSpeakerBlock(const nlohmann::json& patch, const std::vector<int16_t>& mic = {});

// The first position from `from` where recording differs from the looped
// block, or recording.size() when all agree.
size_t FirstMismatch(const std::vector<int16_t>& recording, const std::vector<int16_t>& block, size_t from,
                     size_t to);
