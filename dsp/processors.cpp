#include <cstdint>
#include <cstring>

#include "audio/audio.h"
#include "dsp/block_loop.h"
#include "dsp/processors.h"
#include "patch/model.h"
#include "platform/core/clock.h"

namespace {

constexpr float kNoiseScale = 1.0f / 32767.0f;
constexpr double kNoiseSpan = 30000.0;
constexpr double kVolumeStep = 0.02;
constexpr float kVolumeLimit = 32767.0f;
constexpr int32_t kAdderLimit = 32767;
constexpr float kProductLimit = 32768.0f;
constexpr int16_t kScanMinStart = 32767, kScanMaxStart = -32767;

// Noise generator: a 32-bit linear congruential step whose upper bits give
// integers uniform in 0..32767; seeded afresh at every block.
uint32_t g_noiseState = 0;
int32_t NextNoise() {
  g_noiseState = g_noiseState * 1103515245u + 12345u;
  return int32_t((g_noiseState >> 16) & 0x7FFFu);
}

const int16_t* InputBlock(const Module& m, int32_t slot) { return g_modules[m.inputs[slot]].samples; }

struct Extremes {
  int16_t min, max;
};
BLOCK_LOOP Extremes Scan(const int16_t* block) {
  int16_t low = kScanMinStart, high = kScanMaxStart;
  for (int32_t i = 0; i < kSamplesPerBlock; i++) {
    low = block[i] < low ? block[i] : low;
    high = block[i] > high ? block[i] : high;
  }
  return {low, high};
}

void Fill(int16_t* out, int16_t value) {
  for (int32_t i = 0; i < kSamplesPerBlock; i++) out[i] = value;
}

BLOCK_LOOP void VolumeLoop(const int16_t* in, int16_t* out, float gain) {
  for (int32_t i = 0; i < kSamplesPerBlock; i++) {
    float y = float(in[i]) * gain;
    y = y > kVolumeLimit ? kVolumeLimit : y;
    y = y < -kVolumeLimit ? -kVolumeLimit : y;
    out[i] = int16_t(y);
  }
}

BLOCK_LOOP void AdderLoop(const int16_t* a, const int16_t* b, int16_t* out) {
  for (int32_t i = 0; i < kSamplesPerBlock; i++) {
    int32_t s = int32_t(a[i]) + int32_t(b[i]);
    s = s > kAdderLimit ? kAdderLimit : s;
    s = s < -kAdderLimit ? -kAdderLimit : s;
    out[i] = int16_t(s);
  }
}

// The normalised product put back on the chosen scale: r = a b scale + offset.
struct ProductScale {
  int16_t minA, minB;
  float kA, kB, scale, offset;
};
BLOCK_LOOP void ProductLoop(const int16_t* a, const int16_t* b, int16_t* out, ProductScale p) {
  for (int32_t i = 0; i < kSamplesPerBlock; i++) {
    float na = (float(a[i] - p.minA) * p.kA) * 2.0f - 1.0f;
    float nb = float(b[i] - p.minB) * p.kB;
    float r = (na * nb) * p.scale + p.offset;
    r = r > kProductLimit ? kProductLimit : r;
    r = r < -kProductLimit ? -kProductLimit : r;
    out[i] = int16_t(int32_t(r));
  }
}

}  // namespace

int16_t NoiseSample(int32_t r) {
  float x = float(r) * kNoiseScale;
  return int16_t((0.5 - double(x)) * kNoiseSpan);
}

void ProcessNoise(int32_t index) {
  int16_t* out = g_modules[index].samples;
  g_noiseState = GetTickCount();
  for (int32_t i = 0; i < kSamplesPerBlock; i++) out[i] = NoiseSample(NextNoise());
}

void ProcessVolume(int32_t index) {
  const Module& m = g_modules[index];
  const int16_t* in = InputBlock(m, 0);
  int16_t* out = m.samples;
  VolumeLoop(in, out, float(double(m.param) * kVolumeStep));
}

void ProcessAdder(int32_t index) {
  const Module& m = g_modules[index];
  AdderLoop(InputBlock(m, 0), InputBlock(m, 1), m.samples);
}

// The first input is taken as bipolar, the second as a unipolar factor, and
// the product is put back on the scale of the input with the larger range.
// A constant input (silence, a closed Volume Control) has no range to
// normalise by: the product is then silence, a block of zeros.
void ProcessMultiplier(int32_t index) {
  const Module& m = g_modules[index];
  const int16_t* a = InputBlock(m, 0);
  const int16_t* b = InputBlock(m, 1);
  int16_t* out = m.samples;
  const Extremes ea = Scan(a), eb = Scan(b);
  const int32_t rangeA = ea.max - ea.min, rangeB = eb.max - eb.min;
  if (rangeA == 0 || rangeB == 0) {
    Fill(out, 0);
    return;
  }
  const bool useA = rangeA > rangeB;
  const ProductScale scale = {ea.min,
                              eb.min,
                              1.0f / float(rangeA),
                              1.0f / float(rangeB),
                              float(useA ? rangeA : rangeB),
                              float(useA ? ea.min : eb.min)};
  ProductLoop(a, b, out, scale);
}

void ProcessSpeaker(int32_t index) {
  const Module& m = g_modules[index];
  std::memcpy(m.samples, InputBlock(m, 0), g_blockBytes);
  FillPlaybackBuffers(m.samples);
}

// The capture flow writes the Microphone's block; nothing to compute here.
void ProcessMicrophone(int32_t) {}
