// Module creation, the default patch, editing commands and evaluation.
#pragma once
#include <cstdint>

// Creation operations: (re)write record index with its icon centred at (x, y).
void AddSpeaker(int32_t index, int32_t x, int32_t y);
void AddOscillator(int32_t index, int32_t x, int32_t y);
void AddAdder(int32_t index, int32_t x, int32_t y);
void AddMultiplier(int32_t index, int32_t x, int32_t y);
void AddNoise(int32_t index, int32_t x, int32_t y);
void AddVolume(int32_t index, int32_t x, int32_t y);
void AddMicrophone(int32_t index, int32_t x, int32_t y);
// The Microphone's record alone, for a capture that is already running.
bool AddMicrophoneRecord(int32_t index, int32_t x, int32_t y);
void BuildDefaultPatch();

// Editing commands of the main window (ID_ADD_* and ID_DELETE).
void AddModuleCommand(int command);
void DeleteCommand();
void DeleteSelectedModule();

// Runs every module into its block, then the Speaker while playing, and
// repaints the open panel. The modules are not run again when nothing they
// read changed since the last complete evaluation: their blocks already hold
// those very samples.
void EvaluatePatch();
void HaltIncompletePatch();
// Whatever makes a module's block anew calls this: a new block at a recycled
// address would otherwise look like the one last evaluated.
void ForgetLastEvaluation();
// Tests and benchmarks turn the skip off to compare; the count shows it acts.
extern bool g_skipUnchangedEvaluation;
extern uint64_t g_skippedEvaluations;
