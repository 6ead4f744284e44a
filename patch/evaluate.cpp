#include "patch/model.h"
#include "app/shared.h"
#include "patch/patch.h"
#include "audio/audio.h"
#include "platform/core/window.h"
#include "resources/ids.h"

namespace {

constexpr int32_t kSpeaker = 0;

void RepaintPanel() {
  Rect area = GetClientRect(g_panel);
  InvalidateRect(g_panel, &area, false);
  UpdateWindow(g_panel);
}

// False (and the patch halted) at the first unwired input of a module other
// than the Speaker.
bool PatchComplete() {
  for (int32_t i = 1; i < g_moduleCount; i++) {
    const Module& m = g_modules[i];
    for (uint32_t k = 0; k < m.inputCount; k++)
      if (m.inputs[k] == -1) return false;
  }
  return true;
}

void Run(int32_t index, bool* done, int32_t* processed) {
  g_modules[index].process(index);
  done[index] = true;
  (*processed)++;
}

// One visit of module j: sources behind its inputs run on demand, and j runs
// once all its inputs are done.
void Visit(int32_t j, bool* done, int32_t* processed) {
  const Module& m = g_modules[j];
  if (m.inputCount == 0) {
    Run(j, done, processed);
    return;
  }
  uint32_t ready = 0;
  for (uint32_t k = 0; k < m.inputCount; k++) {
    const int32_t s = m.inputs[k];
    if (done[s]) {
      ready++;
    } else if (g_modules[s].inputCount == 0) {
      Run(s, done, processed);
      ready++;
    }
  }
  if (ready == m.inputCount) Run(j, done, processed);
}

// Runs every module but the Speaker once, in dependency order. False when a
// pass runs nothing: the remaining modules feed each other in a ring.
bool RunPasses() {
  bool done[kMaxModules] = {};
  int32_t processed = 1;  // the Speaker is handled after the passes
  while (processed < g_moduleCount) {
    const int32_t before = processed;
    for (int32_t j = 1; j < g_moduleCount; j++)
      if (!done[j]) Visit(j, done, &processed);
    if (processed == before) return false;
  }
  return true;
}

}  // namespace

void EvaluatePatch() {
  if (g_moduleCount > 1) {
    if (!PatchComplete() || !RunPasses()) {
      HaltIncompletePatch();
      return;
    }
  }
  if (g_playing) {
    // The Speaker with nothing wired to it is an incomplete patch too.
    if (g_modules[kSpeaker].inputs[0] == -1) {
      HaltIncompletePatch();
      return;
    }
    g_modules[kSpeaker].process(kSpeaker);
  }
  if (g_panel) RepaintPanel();
}

void HaltIncompletePatch() {
  if (g_playing) {
    PauseOutput();
    g_playing = false;
  }
  if (!g_panel) return;
  Window play = GetDlgItem(g_panel, IDC_PLAY);
  if (play) SetWindowText(play, u"....");
  RepaintPanel();
}
