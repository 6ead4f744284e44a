// Evaluation: every module but the Speaker runs once in dependency order,
// then the Speaker while playing, then the open panel repaints; an unwired
// input halts the output instead. The passes are skipped when nothing they
// read has changed since the last run, since they would write the same bits.
#include <cstring>

#include "state/model.h"
#include "state/shared.h"
#include "patch/patch.h"
#include "audio/audio.h"
#include "dsp/processors.h"
#include "platform/core/clock.h"
#include "platform/core/window.h"
#include "resources/ids.h"

bool g_skipUnchangedEvaluation = true;
uint64_t g_skippedEvaluations = 0;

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

// What the passes read: every record's kind, block, wiring and parameters,
// the rate, the tick when a Noise draws from it, and the Microphone's block,
// which capture rewrites. Equal inputs give the same blocks, bit for bit.
struct Record {
  ProcessFn process;
  const int16_t* samples;
  uint32_t inputCount;
  int32_t inputs[kMaxSlots];
  int32_t param, phase, waveform;
  bool operator==(const Record&) const = default;
};
struct Inputs {
  int32_t count;
  uint32_t sampleRate, blockBytes, tick;
  Record records[kMaxModules];
  bool operator==(const Inputs&) const = default;
};

Inputs g_last;
bool g_lastValid = false;
int16_t g_lastMic[kSamplesPerBlock];

// The Microphone's block, or null without one (or with more than one).
const int16_t* MicrophoneBlock() {
  const int16_t* block = nullptr;
  for (int32_t i = 1; i < g_moduleCount; i++) {
    if (g_modules[i].process != ProcessMicrophone) continue;
    if (block) return nullptr;
    block = g_modules[i].samples;
  }
  return block;
}

Inputs CurrentInputs() {
  Inputs now = {};
  now.count = g_moduleCount;
  now.sampleRate = g_sampleRate;
  now.blockBytes = g_blockBytes;
  for (int32_t i = 1; i < g_moduleCount; i++) {
    const Module& m = g_modules[i];
    Record& r = now.records[i];
    r = {m.process, m.samples, m.inputCount, {}, m.param, m.phase, m.waveform};
    for (uint32_t k = 0; k < m.inputCount && k < uint32_t(kMaxSlots); k++) r.inputs[k] = m.inputs[k];
    if (m.process == ProcessNoise) now.tick = GetTickCount();
  }
  return now;
}

bool MicrophoneUnchanged(const int16_t* mic) {
  return !mic || std::memcmp(mic, g_lastMic, g_blockBytes) == 0;
}

// True when the blocks already hold what the passes would write.
bool PassesUpToDate(const Inputs& now) {
  return g_skipUnchangedEvaluation && g_lastValid && g_blockBytes <= sizeof g_lastMic && now == g_last &&
         MicrophoneUnchanged(MicrophoneBlock());
}

void RememberInputs(const Inputs& now) {
  const int16_t* mic = MicrophoneBlock();
  g_lastValid = g_blockBytes <= sizeof g_lastMic;
  if (!g_lastValid) return;
  g_last = now;
  if (mic) std::memcpy(g_lastMic, mic, g_blockBytes);
}

}  // namespace

void ForgetLastEvaluation() { g_lastValid = false; }

void EvaluatePatch() {
  if (g_moduleCount > 1) {
    const Inputs now = CurrentInputs();
    if (PassesUpToDate(now)) {
      g_skippedEvaluations++;
    } else if (!PatchComplete() || !RunPasses()) {
      g_lastValid = false;
      HaltIncompletePatch();
      return;
    } else {
      RememberInputs(now);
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
