// The patch's own data: the module table and what describes a module (its
// kind, rectangle, links and parameters). The UI state, the layout, the
// drawing resources and the diagram's interaction have headers of their own
// beside it. Global for the whole run; GUI thread only.
#pragma once
#include <cstdint>
#include "platform/core/types.h"

constexpr int32_t kMaxModules = 20;
constexpr int32_t kSamplesPerBlock = 16384;
constexpr int32_t kIconSize = 16;
constexpr int32_t kMarkerWidth = 8;
constexpr int32_t kMarkerHeight = 5;
constexpr int32_t kMaxSlots = 20;
constexpr int32_t kClassNameLength = 100;

using ProcessFn = void (*)(int32_t index);

struct Module {
  int32_t rect[4];  // left, top, right, bottom in diagram coordinates
  WindowProc panelProc;
  char16_t className[kClassNameLength];
  uint16_t iconId;
  uint32_t inputCount;
  uint32_t outputCount;
  int32_t inputs[kMaxSlots];
  int32_t outputs[kMaxSlots];
  ProcessFn process;
  int16_t* samples;
  int32_t param;
  int32_t phase;
  int32_t waveform;  // a Waveform
};
// An Oscillator's waveform; any other value makes it leave its block as it is.
enum Waveform : int32_t { kSine = 1, kSquare = 2, kTriangle = 3 };
enum { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

// Module table (allocated once by the main window's creation).
extern Module* g_modules;
extern int32_t g_moduleCount;
extern int32_t g_selected;
extern int32_t g_micModule;    // -1: none
extern uint32_t g_sampleRate;  // kWaveRate, the devices' one rate
extern uint32_t g_blockBytes;
extern uint32_t g_minFrequency;
