// Test doubles of EvaluatePatch, HaltIncompletePatch, PauseOutput and
// RestartOutput. The evaluator double repaints the open panel like the real
// one; with g_incomplete set it halts instead, as an unwired input would.
#pragma once
#include <string>
#include <vector>

namespace doubles {
extern std::vector<std::string> g_calls;  // "evaluate", "halt", "pause", "restart"
extern bool g_incomplete;
}  // namespace doubles
