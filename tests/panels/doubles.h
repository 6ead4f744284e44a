// Test doubles of EvaluatePatch, HaltIncompletePatch, PauseOutput and
// RestartOutput. They keep what those calls leave behind: the table as the
// last evaluation saw it (what would sound) and whether the output runs. The
// evaluator double repaints the open panel like the real one; with
// g_incomplete set it halts instead, as an unwired input would.
#pragma once
#include "state/model.h"

namespace doubles {
extern int g_evaluations;            // evaluations so far, halted ones included
extern Module g_heard[kMaxModules];  // the records as the last complete evaluation read them
extern bool g_outputRunning;         // restarted and not paused since
extern bool g_restartedFresh;        // the last restart came after an evaluation of the current table
extern bool g_incomplete;
}  // namespace doubles
