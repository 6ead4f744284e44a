// Helpers for driving the real program headless: where things are on the
// screen, read from the program's own state, and script lines that reach them.
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/testrun.h"

// Diagram coordinates to screen: the main window's client area starts below
// the 26-row top bar, the diagram 87 rows further down.
constexpr int kClientTop = 26;
constexpr int kDiagramScreenTop = kClientTop + 87;

// The state of a start that does nothing else (one run, kept).
const nlohmann::json& PlainStartState();
// "tap X Y" at the centre of a screen rectangle [left, top, right, bottom].
std::string TapRect(const nlohmann::json& rect);
// A tap on the toolbar button with that command.
std::string TapToolbar(int command);
// A tap on the middle of module index's icon.
std::string TapModule(const nlohmann::json& state, int index);
// The panel's Play and Help buttons (right - 42, top + 2 and top + 20, 40 by 17).
std::string TapPlay();
std::string TapHelp();
// The full-screen dialog's Done button in the top bar.
std::string TapDone();
// Dismisses a message box.
std::string DismissBox();

// The first window of that class, or null.
nlohmann::json WindowOfClass(const nlohmann::json& state, const std::string& cls);
