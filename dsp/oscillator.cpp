// The Oscillator: sine, square or triangle at the highest frequency, not
// above the one set, that fits a whole number of cycles into the block, so
// the loop joins without a jump. Angles are formed in single precision
// exactly as written, since the output must match bit for bit.
#include <cstdint>
#include <cstring>

#include "dsp/block_loop.h"
#include "dsp/oscillator_sine.h"
#include "dsp/processors.h"
#include "state/model.h"

namespace {

constexpr float kFullTurn = 6.283185f;
constexpr float kDegree = 0.017453292f;
constexpr double kTenth = 0.1;
constexpr float kTriangleAmplitude = 15000.0f;

// One run of angles (GUI thread only), formed by a loop that vectorises; the
// samples then come from the fast exact sine path. Runs small enough to stay
// in the first-level cache between the two loops.
constexpr int32_t kAngleRun = 1024;
static_assert(kSamplesPerBlock % kAngleRun == 0);
float g_angles[kAngleRun];

BLOCK_STEPS void AngleSteps(int32_t first, float effective, float step, float phase) {
  for (int32_t i = 0; i < kAngleRun; i++) g_angles[i] = ((float(first + i) * effective) * step) + phase;
}
BLOCK_LOOP(FillAngles, AngleSteps, (int32_t first, float effective, float step, float phase),
           (first, effective, step, phase))

float TriangleValue(float u) {
  if (u <= 1.0f) return kTriangleAmplitude * u;
  if (u <= 2.0f) return kTriangleAmplitude * (2.0f - u);
  if (u <= 3.0f) return -kTriangleAmplitude * (u - 2.0f);
  return -kTriangleAmplitude * (4.0f - u);
}

// The triangle depends on the sample position within its whole-sample period
// only; it starts at 0 and rising, like the sine at phase 0. One period is
// computed and then repeated.
void Triangle(int16_t* out, int32_t cycles) {
  if (cycles == 0) {
    std::memset(out, 0, sizeof(int16_t) * kSamplesPerBlock);
    return;
  }
  int32_t period = kSamplesPerBlock / cycles;
  if (period < 1) period = 1;
  for (int32_t i = 0; i < period; i++) out[i] = int16_t(TriangleValue((4.0f * float(i)) / float(period)));
  for (int32_t start = period; start < kSamplesPerBlock; start += period) {
    const int32_t count = start + period <= kSamplesPerBlock ? period : kSamplesPerBlock - start;
    std::memcpy(out + start, out, sizeof(int16_t) * size_t(count));
  }
}

}  // namespace

// f x N rounded down to a multiple of 10, then divided by the rate. 64-bit
// steps keep any stored frequency defined.
int32_t OscillatorCycles(int32_t frequency) {
  int64_t tenths = int64_t(double(frequency) * double(kSamplesPerBlock) * kTenth);
  return int32_t(float(tenths * 10) / float(g_sampleRate));
}

float OscillatorFrequency(int32_t cycles) {
  return float(int64_t(cycles) * int64_t(g_sampleRate)) / float(kSamplesPerBlock);
}

void ProcessOscillator(int32_t index) {
  Module& m = g_modules[index];
  if (m.waveform != kSine && m.waveform != kSquare && m.waveform != kTriangle) return;
  const int32_t cycles = OscillatorCycles(m.param);
  if (m.waveform == kTriangle) {
    Triangle(m.samples, cycles);
    return;
  }
  const float effective = OscillatorFrequency(cycles);
  const float phase = float(m.phase) * kDegree;
  const float step = kFullTurn / float(g_sampleRate);
  for (int32_t first = 0; first < kSamplesPerBlock; first += kAngleRun) {
    FillAngles(first, effective, step, phase);
    OscillatorSamples(g_angles, m.samples + first, kAngleRun, m.waveform == kSquare);
  }
}
