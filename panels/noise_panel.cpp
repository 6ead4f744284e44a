#include "panels/full_trace_panel.h"
#include "panels/panels.h"
#include "resources/ids.h"

LResult NoisePanelProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  return FullTracePanelMessage(window, message, wParam, lParam, u"ZV - Noise", IDD_HELP_NOISE);
}
