// One evaluation of the default patch (playing) and of the twenty-module patch,
// and one move of the Oscillator's frequency slider while playing (with the
// skip of unchanged evaluations and without it), in the real program run
// headless. The same source runs natively and as the web build under node, so
// that scripts/measure_eval.sh can set one against the other. Prints one JSON
// object: seconds per operation (medians of batches) and the evaluations a
// move skipped.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "state/shared.h"
#include "bench/full_patch.h"
#include "dsp/block_loop.h"
#include "dsp/processors.h"
#include "state/model.h"
#include "patch/patch.h"
#include "platform/core/frontend.h"
#include "platform/core/memory.h"
#include "platform/core/resources.h"
#include "platform/core/window.h"
#include "platform/ui/controls.h"
#include "platform/wave/wave_backend.h"
#include "platform/wave/wave_virtual.h"
#include "resources/ids.h"
#include "resources/resources.h"

namespace {

constexpr double kBatchSeconds = 0.02;
constexpr int kBatches = 15;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// Calls of step that take at least kBatchSeconds (the doubling warms up too).
template <typename Step>
int64_t BatchSize(Step& step) {
  for (int64_t n = 1;; n *= 2) {
    const double start = Now();
    for (int64_t i = 0; i < n; i++) step();
    if (Now() - start >= kBatchSeconds) return n;
  }
}

// The median over kBatches batches, per call of step.
template <typename Step>
double SecondsPer(Step step) {
  const int64_t n = BatchSize(step);
  std::vector<double> each;
  for (int b = 0; b < kBatches; b++) {
    const double start = Now();
    for (int64_t i = 0; i < n; i++) step();
    each.push_back((Now() - start) / double(n));
  }
  return Median(each);
}

// Evaluations without a panel to repaint, as in the benchmark with doubles.
double EvaluationSeconds() {
  const Window panel = g_panel;
  g_panel = nullptr;
  g_skipUnchangedEvaluation = false;
  const double seconds = SecondsPer([] { EvaluatePatch(); });
  g_skipUnchangedEvaluation = true;
  g_panel = panel;
  return seconds;
}

struct Moves {
  double withSkip, withoutSkip, skippedPerMove;
};

// Drags the open Oscillator panel's frequency slider to and fro, each step a
// new position, with what the move paints; batches with the skip and without
// it alternate, so that the machine's load falls on both alike.
Moves SliderMoves() {
  const Window knob = GetDlgItem(g_panel, IDC_KNOB);
  const Rect r = GetClientRect(knob);
  const int y = (r.top + r.bottom) / 2,
            xs[2] = {r.left + (r.right - r.left) / 4, r.left + 3 * (r.right - r.left) / 4};
  SendMessage(knob, WM_LBUTTONDOWN, 0, MakePointParam(xs[0], y));
  PumpPendingMessages();
  int at = 0;
  auto move = [&] {
    at ^= 1;
    SendMessage(knob, WM_MOUSEMOVE, 0, MakePointParam(xs[at], y));
    PumpPendingMessages();
  };
  const int64_t n = BatchSize(move);
  std::vector<double> with, without;
  const uint64_t skipped = g_skippedEvaluations;
  for (int b = 0; b < 2 * kBatches; b++) {
    g_skipUnchangedEvaluation = b % 2 == 0;
    const double start = Now();
    for (int64_t i = 0; i < n; i++) move();
    (b % 2 == 0 ? with : without).push_back((Now() - start) / double(n));
  }
  const double skippedPerMove = double(g_skippedEvaluations - skipped) / double(n * kBatches);
  SendMessage(knob, WM_LBUTTONUP, 0, MakePointParam(xs[at], y));
  PumpPendingMessages();
  g_skipUnchangedEvaluation = true;
  return {Median(with), Median(without), skippedPerMove};
}

// A tap on the slider where its thumb already is: no move, one release, whose
// handlers evaluate twice with nothing changed. Evaluations skipped per release.
double SkippedPerRelease() {
  const Window knob = GetDlgItem(g_panel, IDC_KNOB);
  const Rect r = GetClientRect(knob);
  const LParam at = MakePointParam(r.left + (r.right - r.left) / 4, (r.top + r.bottom) / 2);
  SendMessage(knob, WM_LBUTTONDOWN, 0, at);
  SendMessage(knob, WM_LBUTTONUP, 0, at);
  PumpPendingMessages();
  constexpr int kReleases = 10;
  const uint64_t skipped = g_skippedEvaluations;
  for (int i = 0; i < kReleases; i++) {
    SendMessage(knob, WM_LBUTTONDOWN, 0, at);
    SendMessage(knob, WM_LBUTTONUP, 0, at);
    PumpPendingMessages();
  }
  return double(g_skippedEvaluations - skipped) / kReleases;
}

int32_t FirstOscillator() {
  for (int32_t i = 0; i < g_moduleCount; i++)
    if (g_modules[i].process == ProcessOscillator) return i;
  return -1;
}

bool g_done = false;

void MeasureOnce() {
  if (g_done) return PostQuitMessage(0);
  g_done = true;
  // The default patch, its first Oscillator's panel open, playing.
  OpenSelectedPanel(FirstOscillator());
  SendMessage(g_panel, WM_COMMAND, IDC_PLAY, 0);
  PumpPendingMessages();
  if (!g_playing) std::fprintf(stderr, "eval_timing: the default patch does not play\n");
  const Moves moves = SliderMoves();
  const double skippedPerRelease = SkippedPerRelease();
  const double defaultEval = EvaluationSeconds();
  // The twenty-module patch in place of it, the Speaker's panel open.
  OpenSelectedPanel(0);
  for (int32_t i = 0; i < g_moduleCount; i++) LocalFree(g_modules[i].samples);
  BuildFullPatch();
  const double fullEval = EvaluationSeconds();
  if (!g_playing) std::fprintf(stderr, "eval_timing: the twenty-module patch halted\n");
  std::printf(
      "{\"simd\": \"%s\", \"evaluate_default\": %.9g, \"evaluate_full20\": %.9g, \"move\": %.9g, "
      "\"move_without_skip\": %.9g, \"skipped_per_move\": %.3f, \"skipped_per_release\": %.3f",
      SimdName(ChosenSimd()), defaultEval, fullEval, moves.withSkip, moves.withoutSkip, moves.skippedPerMove,
      skippedPerRelease);
  // Each processor alone on its record of the twenty-module patch.
  const struct {
    const char* name;
    int32_t index;
  } processors[] = {{"oscillator_600hz", 14}, {"noise", 16}, {"volume", 4}, {"adder", 1}, {"multiplier", 2}};
  for (const auto& p : processors) {
    const int32_t index = p.index;
    std::printf(", \"%s\": %.9g", p.name, SecondsPer([index] { g_modules[index].process(index); }));
  }
  std::printf("}\n");
  PostMessage(g_mainWindow, WM_CLOSE, 0, 0);
}

}  // namespace

int main() {
  InitPlatform(ClockKind::Virtual);
  SetProgramResources(ProgramResources());
  RegisterControlClasses();
  std::string error;
  if (!StartWaveBackend(&kVirtualWave, WaveOptions{}, &error)) {
    std::fprintf(stderr, "eval_timing: %s\n", error.c_str());
    return 1;
  }
  SetIdleHook(MeasureOnce);
  const int code = WinMain(1);
  StopWaveBackend();
  ShutdownPlatform();
  return code;
}
