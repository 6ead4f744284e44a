// Time of one evaluation (default patch playing, a full 20-module patch), its
// ratio to the bare sine calls it cannot avoid, and each processor per sample.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/full_patch.h"
#include "bench/reporter.h"
#include "dsp/block_loop.h"
#include "dsp/oscillator_sine.h"
#include "dsp/processors.h"
#include "fakes.h"
#include "state/model.h"
#include "state/shared.h"
#include "state/layout.h"
#include "patch/patch.h"
#include "platform/core/memory.h"

// Times whole evaluations and single processors on a module table that FreshTable rebuilds, and
// sine loops that need only the sample rate. The evaluation runs also count allocations, adding
// the counter below to the fakes' own. main adds the sine variants to the benchmarks registered
// statically; the reporter then collects times by name and hands them to PrintRatios once the
// table is out.
extern long g_newCalls;  // count_new.cpp

namespace {

using AddFn = void (*)(int32_t, int32_t, int32_t);

// The library may call a benchmark function several times while it settles the iteration count, so
// this setup must bear repeating: the last table is released and a zeroed one takes its place.
void FreshTable() {
  if (g_modules) {
    // The blocks go first, while the table still holds their pointers and g_moduleCount still
    // counts the old records.
    for (int32_t i = 0; i < g_moduleCount; i++) LocalFree(g_modules[i].samples);
    std::free(g_modules);
  }
  fakes::Reset();
  g_modules = static_cast<Module*>(std::calloc(kMaxModules, sizeof(Module)));
  g_moduleCount = 0;
  g_micModule = -1;
  g_sampleRate = 22050;
  // Two bytes for each of a block's 16384 samples.
  g_blockBytes = 32768;
  g_diagramWidth = 240;
  g_panel = nullptr;
  g_playing = true;
}

void BuildFull() {
  FreshTable();
  BuildFullPatch();
}

void BuildDefault() {
  FreshTable();
  BuildDefaultPatch();
  // Set again after the build, so that the patch is timed as playing whatever the build left in
  // the flag.
  g_playing = true;
}

// Every iteration evaluates in full: the skip of unchanged inputs is off.
void RunEvaluations(benchmark::State& state) {
  g_skipUnchangedEvaluation = false;
  // Both baselines are read after the patch is built, which keeps setup out of the count. The
  // average is per iteration: 5 allocations in 1000 iterations show as 0.005.
  const long news = g_newCalls;
  const int32_t blocks = fakes::g_allocations;
  for (auto _ : state) {
    EvaluatePatch();
    benchmark::ClobberMemory();
  }
  // A patch that halted did not do the work being timed; the error also keeps its time out of the
  // ratios, since the reporter passes over failed runs.
  if (!g_playing) state.SkipWithError("the patch halted");
  state.counters["allocations"] = benchmark::Counter(
      double(g_newCalls - news + fakes::g_allocations - blocks), benchmark::Counter::kAvgIterations);
}

void BM_EvaluateDefaultPlaying(benchmark::State& state) {
  BuildDefault();
  RunEvaluations(state);
}
BENCHMARK(BM_EvaluateDefaultPlaying)->Unit(benchmark::kMicrosecond);

void BM_EvaluateFull20Modules(benchmark::State& state) {
  BuildFull();
  RunEvaluations(state);
}
BENCHMARK(BM_EvaluateFull20Modules)->Unit(benchmark::kMicrosecond);

// The floor: the default patch's 32768 double-precision sine calls alone, on
// the arguments its two Oscillators compute.
void BM_SineCallsOfDefaultPatch(benchmark::State& state) {
  g_sampleRate = 22050;
  std::vector<float> x;
  for (int32_t f : {4, 600}) {
    const float effective = OscillatorFrequency(OscillatorCycles(f));
    const float step = 6.283185f / 22050.0f;
    // The angles are computed before the timed loop. The grouping matters: float products round
    // differently when regrouped, and the sines would then get other arguments.
    for (int32_t i = 0; i < kSamplesPerBlock; i++) x.push_back((float(i) * effective) * step + 0.0f);
  }
  std::vector<double> out(x.size());
  for (auto _ : state) {
    for (size_t i = 0; i < x.size(); i++) out[i] = std::sin(double(x[i]));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SineCallsOfDefaultPatch)->Unit(benchmark::kMicrosecond);

// The oscillator's sine path alone by each instruction-set variant this
// processor runs (registered in main), on the 600 Hz phase 0 angles.
void RunSineVariant(benchmark::State& state, SineVariant variant) {
  g_sampleRate = 22050;
  const float effective = OscillatorFrequency(OscillatorCycles(600));
  std::vector<float> x(kSamplesPerBlock);
  for (int32_t i = 0; i < kSamplesPerBlock; i++)
    x[size_t(i)] = (float(i) * effective) * (6.283185f / 22050.0f) + 0.0f;
  std::vector<int16_t> out(x.size());
  int64_t recomputed = 0;
  for (auto _ : state) {
    // The variant's return values add up here and are averaged per iteration below.
    recomputed += variant.run(x.data(), out.data(), kSamplesPerBlock, false);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  // The inverted rate is seconds per sample: an iteration of 200 us over 16384 samples gives about
  // 12.2 ns.
  state.counters["per_sample"] = benchmark::Counter(
      double(kSamplesPerBlock), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["recomputed"] = benchmark::Counter(double(recomputed), benchmark::Counter::kAvgIterations);
}

// Each processor on record 3, fed by records 1 and 2 (a 600 Hz and a 4 Hz sine).
void RunProcessor(benchmark::State& state, AddFn add, int32_t param, int32_t waveform) {
  BuildDefault();
  g_selected = 0;
  EvaluatePatch();  // fills the inputs
  // The default patch's block at record 3 is released before add writes a new module there.
  LocalFree(g_modules[3].samples);
  add(3, 100, 100);
  // Zero means keep what add set, so a parameter of 0 cannot be asked for here.
  if (param) g_modules[3].param = param;
  if (waveform) g_modules[3].waveform = waveform;
  // Only the input side is wired: the processor is called directly below, not through
  // EvaluatePatch.
  g_modules[3].inputs[0] = 2;
  g_modules[3].inputs[1] = 1;
  const ProcessFn process = g_modules[3].process;
  for (auto _ : state) {
    process(3);
    benchmark::ClobberMemory();
  }
  // Seconds per sample: shown as e.g. "12.2n".
  state.counters["per_sample"] = benchmark::Counter(
      double(kSamplesPerBlock), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(RunProcessor, OscillatorSine600Hz, AddOscillator, 600, 1);
BENCHMARK_CAPTURE(RunProcessor, OscillatorSine4Hz, AddOscillator, 4, 1);
BENCHMARK_CAPTURE(RunProcessor, OscillatorSquare, AddOscillator, 600, 2);
BENCHMARK_CAPTURE(RunProcessor, OscillatorTriangle, AddOscillator, 600, 3);
BENCHMARK_CAPTURE(RunProcessor, Noise, AddNoise, 0, 0);
BENCHMARK_CAPTURE(RunProcessor, Volume, AddVolume, 70, 0);
BENCHMARK_CAPTURE(RunProcessor, Adder, AddAdder, 0, 0);
BENCHMARK_CAPTURE(RunProcessor, Multiplier, AddMultiplier, 0, 0);
BENCHMARK_CAPTURE(RunProcessor, Speaker, AddSpeaker, 0, 0);
BENCHMARK_CAPTURE(RunProcessor, Microphone, AddMicrophone, 0, 0);

}  // namespace

// The evaluation's cost relative to its sines, after the table.
void PrintRatios(const RatioReporter::Times& times) {
  auto sine = times.find("BM_SineCallsOfDefaultPatch");
  if (sine == times.end()) return;
  // Both are divided by the default patch's sines, so the full patch's ratio also carries its
  // third sine Oscillator. A benchmark that was filtered out is left out here.
  for (const char* name : {"BM_EvaluateDefaultPlaying", "BM_EvaluateFull20Modules"})
    if (auto eval = times.find(name); eval != times.end())
      std::printf("%s / BM_SineCallsOfDefaultPatch (%s): %.3f\n", name, SimdName(ChosenSimd()),
                  eval->second / sine->second);
}

int main(int argc, char** argv) {
  const bool color = RatioReporter::ColorWanted(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::AddCustomContext("simd", SimdName(ChosenSimd()));
  const SineVariant* variants;
  // SineVariants sets the pointer and returns the count; registration has to come before the run
  // below.
  for (int32_t v = 0, n = SineVariants(&variants); v < n; v++)
    benchmark::RegisterBenchmark((std::string("BM_OscillatorSineVariant/") + variants[v].name).c_str(),
                                 RunSineVariant, variants[v]);
  RatioReporter reporter(color, PrintRatios);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
