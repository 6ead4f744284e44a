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
void BuildDefaultPatch();

// Editing commands of the main window (ID_ADD_* and ID_DELETE).
void AddModuleCommand(int command);
void DeleteCommand();
void DeleteSelectedModule();

void EvaluatePatch();
void HaltIncompletePatch();
