// Time of a full repaint of the diagram (the default patch and a full one of
// twenty modules) and of the open panel, of composing the screen, and the
// reference they are measured against: filling one 240 by 320 frame. The real
// program runs headless; the benchmarks run from its first idle moment, when
// the main window and the panel are up and painted once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "bench/reporter.h"
#include "state/model.h"
#include "state/shared.h"
#include "platform/ui/controls.h"
#include "platform/core/frontend.h"
#include "platform/core/resources.h"
#include "platform/wave/wave_backend.h"
#include "platform/core/window.h"
#include "resources/ids.h"
#include "resources/resources.h"
#include "platform/wave/wave_virtual.h"

namespace {

void Repaint(benchmark::State& state, Window window) {
  for (auto _ : state) {
    InvalidateRect(window, nullptr, true);
    UpdateWindow(window);
    benchmark::ClobberMemory();
  }
}

void BM_FillFrame(benchmark::State& state) {
  std::vector<uint32_t> frame(size_t(kScreenWidth) * kScreenHeight);
  uint32_t colour = 0;
  for (auto _ : state) {
    std::fill(frame.begin(), frame.end(), ++colour);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
}

void BM_RepaintDiagramDefault(benchmark::State& state) { Repaint(state, g_mainWindow); }
void BM_RepaintSpeakerPanel(benchmark::State& state) { Repaint(state, g_panel); }

void BM_ComposeScreen(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ComposeScreen());
}

// Fills the table with Oscillators from the toolbar command.
void BM_RepaintDiagramFull20(benchmark::State& state) {
  while (g_moduleCount < kMaxModules) SendMessage(g_mainWindow, WM_COMMAND, ID_ADD_OSCILLATOR, 0);
  PumpPendingMessages();
  Repaint(state, g_mainWindow);
}

// Each repaint as a multiple of filling one frame, after the table.
void PrintRatios(const RatioReporter::Times& times) {
  auto fill = times.find("BM_FillFrame");
  if (fill == times.end()) return;
  for (const auto& [name, time] : times)
    if (name != fill->first) std::printf("%s / BM_FillFrame: %.2f\n", name.c_str(), time / fill->second);
}

bool g_color = false;

bool g_done = false;

// The program waits for input here: run everything once, then close it.
void RunBenchmarksOnce() {
  if (g_done) return PostQuitMessage(0);
  g_done = true;
  BENCHMARK(BM_FillFrame);
  BENCHMARK(BM_RepaintDiagramDefault);
  BENCHMARK(BM_RepaintSpeakerPanel);
  BENCHMARK(BM_ComposeScreen);
  BENCHMARK(BM_RepaintDiagramFull20);
  RatioReporter reporter(g_color, PrintRatios);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PostMessage(g_mainWindow, WM_CLOSE, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
  g_color = RatioReporter::ColorWanted(argc, argv);
  benchmark::Initialize(&argc, argv);
  InitPlatform(ClockKind::Virtual);
  SetProgramResources(ProgramResources());
  RegisterControlClasses();
  std::string error;
  if (!StartWaveBackend(&kVirtualWave, WaveOptions{}, &error)) {
    std::fprintf(stderr, "paint_bench: %s\n", error.c_str());
    return 1;
  }
  SetIdleHook(RunBenchmarksOnce);
  int code = WinMain(1);
  StopWaveBackend();
  ShutdownPlatform();
  benchmark::Shutdown();
  return code;
}
