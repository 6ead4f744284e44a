// The Noise module's panel: its block as one full-height trace (see
// full_trace_panel.cpp, which it shares with the Microphone panel).
#include "panels/full_trace_panel.h"
#include "panels/panels.h"
#include "resources/ids.h"

LResult NoisePanelProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  return FullTracePanelMessage(window, message, wParam, lParam, u"ZV - Noise", IDD_HELP_NOISE);
}
