// The Microphone's panel: its recorded block as one full-height trace (see
// full_trace_panel.cpp, which it shares with the Noise panel).
#include "panels/full_trace_panel.h"
#include "panels/panels.h"
#include "resources/ids.h"

LResult MicrophonePanelProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  return FullTracePanelMessage(window, message, wParam, lParam, u"ZV - Microphone", IDD_HELP_MICROPHONE);
}
