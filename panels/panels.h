// The module panels and the trace plotter.
#pragma once
#include <cstdint>
#include "platform/core/types.h"

// Declares the window procedures of the module panels and the trace plotter they draw with.
// PlotTrace leaves its result in a shared bitmap, so a caller must copy it out before the next
// plot.
constexpr int32_t kMaxTraceVertices = 250;
constexpr int32_t kKnobSize = 44;

// Null until the first PlotTrace; later calls keep the surface but replace the bitmap and delete
// the old one.
extern Surface* g_traceDC;
extern Bitmap* g_traceBitmap;

// samples must hold a whole block, and zoom must not be 0 because it is a divisor.
void PlotTrace(Window window, int32_t width, int32_t height, const int16_t* samples, uint32_t zoom);

LResult SpeakerPanelProc(Window window, uint32_t message, WParam wParam, LParam lParam);
LResult OscillatorPanelProc(Window window, uint32_t message, WParam wParam, LParam lParam);
LResult AdderPanelProc(Window window, uint32_t message, WParam wParam, LParam lParam);
LResult MultiplierPanelProc(Window window, uint32_t message, WParam wParam, LParam lParam);
LResult NoisePanelProc(Window window, uint32_t message, WParam wParam, LParam lParam);
LResult MicrophonePanelProc(Window window, uint32_t message, WParam wParam, LParam lParam);
LResult VolumePanelProc(Window window, uint32_t message, WParam wParam, LParam lParam);

// The help dialogs' procedure (shared with the About box).
intptr_t HelpDialogProc(Window dialog, uint32_t message, WParam wParam, LParam lParam);
