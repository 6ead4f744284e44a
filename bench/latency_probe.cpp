// The audible latency bound of the SDL back end, measured: a looped output
// buffer is rewritten in place (as the program rewrites its loop) and the time
// until the next device callback reads it is taken from the moment the played
// position moves. Each move is one callback, so its size is the number of
// samples per callback SDL granted. The bound is the longest wait plus one
// callback's samples being played. Prints one JSON object.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/frontend.h"
#include "platform/wave/wave.h"
#include "platform/wave/wave_backend.h"
#include "frontends/sdl/wave_sdl.h"

namespace {

constexpr uint32_t kRate = 22050;
constexpr uint32_t kLoopSamples = 16384;
constexpr int kTrials = 200;
constexpr int kMaxJitterUs = 30000;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

uint64_t Position(WaveOut out) {
  uint64_t samples = 0;
  WaveOutGetPosition(out, &samples);
  return samples;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "latency_probe: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main() {
  InitPlatform(ClockKind::Virtual);
  std::string error;
  if (!StartWaveBackend(&kSdlWave, WaveOptions{}, &error)) return Fail(error);
  WaveFormat format{WAVE_FORMAT_PCM, 1, kRate, kRate * 2, 2, 16, 0};
  WaveOut out = nullptr;
  if (WaveOutOpen(&out, 0, &format, nullptr) != MMSYSERR_NOERROR) return Fail("no output device");
  std::vector<int16_t> loop(kLoopSamples);
  WaveHeader header{};
  header.data = reinterpret_cast<char*>(loop.data());
  header.bufferLength = kLoopSamples * 2;
  header.flags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  header.loops = 0xFFFFFFFFu;
  WaveOutPrepareHeader(out, &header, sizeof header);
  WaveOutWrite(out, &header, sizeof header);

  std::mt19937 random(1);
  std::vector<double> waits;
  std::vector<uint64_t> steps;
  for (int trial = 0; trial < kTrials; ++trial) {
    std::this_thread::sleep_for(std::chrono::microseconds(random() % kMaxJitterUs));
    WaveOutLockBuffers(out);
    std::fill(loop.begin(), loop.end(), int16_t(trial));
    WaveOutUnlockBuffers(out);
    Clock::time_point rewritten = Clock::now();
    uint64_t before = Position(out), now = before;
    while ((now = Position(out)) == before && Ms(Clock::now() - rewritten) < 1000)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (now == before) return Fail("the device stopped playing");
    waits.push_back(Ms(Clock::now() - rewritten));
    steps.push_back(now - before);
  }
  std::sort(waits.begin(), waits.end());
  std::sort(steps.begin(), steps.end());
  uint64_t granted = steps[steps.size() / 2];
  double callbackMs = 1000.0 * double(granted) / kRate;
  double worst = waits.back();
  std::printf(
      "{\"driver\": \"%s\", \"samples_per_callback\": %llu, \"callback_ms\": %.2f, "
      "\"wait_median_ms\": %.2f, \"wait_max_ms\": %.2f, \"bound_ms\": %.2f}\n",
      SDL_GetCurrentAudioDriver(), (unsigned long long)granted, callbackMs, waits[waits.size() / 2], worst,
      worst + callbackMs);
  WaveOutReset(out);
  WaveOutUnprepareHeader(out, &header, sizeof header);
  WaveOutClose(out);
  StopWaveBackend();
  ShutdownPlatform();
  return 0;
}
