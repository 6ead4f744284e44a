/*
 * Turns positions in the program's reported state into script lines that tap them. TapToolbar
 * looks in the cached start state and TapModule in the state its caller passes, and both leave the
 * centring to TapRect; the remaining taps are fixed points. Nothing here plays the lines: callers
 * join them into one script, so each ends in a newline.
 */
#include "tests/e2e/e2e.h"

#include <gtest/gtest.h>

const nlohmann::json& PlainStartState() {
  static const nlohmann::json state = [] {
    RunResult run = RunZelvatro("state -\n");
    EXPECT_EQ(run.states.size(), 1u) << run.err;
    return run.states.empty() ? nlohmann::json::object() : run.states[0];
  }();
  return state;
}

std::string TapRect(const nlohmann::json& rect) {
  int x = (rect[0].get<int>() + rect[2].get<int>()) / 2;
  int y = (rect[1].get<int>() + rect[3].get<int>()) / 2;
  return "tap " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

std::string TapToolbar(int command) {
  for (const auto& button : PlainStartState()["menubar"])
    if (button["command"] == command) return TapRect(button["rect"]);
  ADD_FAILURE() << "no toolbar button for command " << command;
  return "";
}

std::string TapModule(const nlohmann::json& state, int index) {
  nlohmann::json r = state["patch"]["modules"][index]["rect"];
  // Module rectangles are in diagram coordinates, so only top and bottom move, by 113: a top of 95
  // becomes 208.
  nlohmann::json screen = {r[0].get<int>(), r[1].get<int>() + kDiagramScreenTop, r[2].get<int>(),
                           r[3].get<int>() + kDiagramScreenTop};
  return TapRect(screen);
}

std::string TapPlay() { return "tap 218 " + std::to_string(kClientTop + 10) + "\n"; }
std::string TapHelp() { return "tap 218 " + std::to_string(kClientTop + 28) + "\n"; }
std::string TapDone() { return "tap 225 13\n"; }
std::string DismissBox() { return "key return\n"; }

nlohmann::json WindowOfClass(const nlohmann::json& state, const std::string& cls) {
  for (const auto& w : state["windows"])
    if (w["class"] == cls) return w;
  return nullptr;
}
