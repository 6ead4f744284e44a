// Doubles of the evaluator and the output device that keep the state the
// real ones leave: what was evaluated, and whether the output runs.
#include "doubles.h"

#include <cstring>

#include "audio/audio.h"
#include "state/model.h"
#include "state/shared.h"
#include "patch/patch.h"
#include "platform/core/window.h"
#include "resources/ids.h"

namespace doubles {
int g_evaluations = 0;
Module g_heard[kMaxModules];
bool g_outputRunning = false;
bool g_restartedFresh = false;
bool g_incomplete = false;
}  // namespace doubles

using namespace doubles;

namespace {
// Whether the table still holds what the last complete evaluation read.
bool HeardIsCurrent() {
  return g_evaluations > 0 && std::memcmp(g_heard, g_modules, sizeof(Module) * size_t(g_moduleCount)) == 0;
}
}  // namespace

static void RepaintPanel() {
  if (g_panel == nullptr) return;
  InvalidateRect(g_panel, nullptr, false);
  UpdateWindow(g_panel);
}

void HaltIncompletePatch() {
  if (g_playing) {
    PauseOutput();
    g_playing = false;
  }
  if (g_panel == nullptr) return;
  SetWindowText(GetDlgItem(g_panel, IDC_PLAY), u"....");
  RepaintPanel();
}

void EvaluatePatch() {
  g_evaluations++;
  if (g_incomplete) {
    std::memset(g_heard, 0, sizeof g_heard);
    HaltIncompletePatch();
    return;
  }
  std::memcpy(g_heard, g_modules, sizeof(Module) * size_t(g_moduleCount));
  RepaintPanel();
}

uint32_t PauseOutput() {
  g_outputRunning = false;
  return 0;
}

uint32_t RestartOutput() {
  g_outputRunning = true;
  g_restartedFresh = HeardIsCurrent();
  return 0;
}
