// The module table and the patch state shared by every subsystem.
#include "state/model.h"

#include "platform/wave/wave.h"

Module* g_modules = nullptr;
int32_t g_moduleCount = 0;
int32_t g_selected = 0;
int32_t g_micModule = -1;
uint32_t g_sampleRate = kWaveRate;
uint32_t g_blockBytes = 0;
uint32_t g_minFrequency = 1;
