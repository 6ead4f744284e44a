// Recording doubles of the evaluator and the output device, so the panel
// tests see exactly which of them each control calls and in what order.
#include "doubles.h"

#include "audio/audio.h"
#include "state/model.h"
#include "state/shared.h"
#include "patch/patch.h"
#include "platform/core/window.h"
#include "resources/ids.h"

namespace doubles {
std::vector<std::string> g_calls;
bool g_incomplete = false;
}  // namespace doubles

using doubles::g_calls;

static void RepaintPanel() {
  if (g_panel == nullptr) return;
  InvalidateRect(g_panel, nullptr, false);
  UpdateWindow(g_panel);
}

void HaltIncompletePatch() {
  g_calls.push_back("halt");
  if (g_playing) {
    PauseOutput();
    g_playing = false;
  }
  if (g_panel == nullptr) return;
  SetWindowText(GetDlgItem(g_panel, IDC_PLAY), u"....");
  RepaintPanel();
}

void EvaluatePatch() {
  g_calls.push_back("evaluate");
  if (doubles::g_incomplete) {
    HaltIncompletePatch();
    return;
  }
  RepaintPanel();
}

uint32_t PauseOutput() {
  g_calls.push_back("pause");
  return 0;
}

uint32_t RestartOutput() {
  g_calls.push_back("restart");
  return 0;
}
