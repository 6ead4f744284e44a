// The Noise, Volume Control, Adder, Multiplier, Speaker and Microphone
// processors. Each block loop is written to vectorise (see block_loop.h)
// and gives the same bits as the scalar formula it stands for.
#include <cstdint>
#include <cstring>

#include "dsp/block_loop.h"
#include "dsp/processors.h"
#include "state/model.h"
#include "platform/core/clock.h"

namespace {

constexpr float kNoiseScale = 1.0f / 32767.0f;
constexpr double kNoiseSpan = 30000.0;
constexpr double kVolumeStep = 0.02;
constexpr int32_t kVolumeLimit = 32767;
constexpr float kGainLimit = 32768.0f;
constexpr int32_t kAdderLimit = 32767;
constexpr int32_t kProductLimit = 32768;
constexpr int16_t kScanMinStart = 32767, kScanMaxStart = -32767;

// Noise generator: a 32-bit linear congruential step x' = a x + c whose upper
// bits give integers uniform in 0..32767; seeded afresh at every block.
constexpr uint32_t kNoiseMul = 1103515245u, kNoiseAdd = 12345u;
// The block is drawn in sixteen interleaved lanes, each stepping sixteen draws
// at once (x -> a^16 x + c (a^15 + ... + a + 1), mod 2^32): the same sequence,
// without the serial chain that kept it from vectorising.
constexpr int32_t kNoiseLanes = 16;
struct Jump {
  uint32_t mul, add;
};
constexpr Jump NoiseJump() {
  Jump j = {1u, 0u};
  for (int32_t k = 0; k < kNoiseLanes; k++) j = {j.mul * kNoiseMul, j.add * kNoiseMul + kNoiseAdd};
  return j;
}
constexpr Jump kNoiseJump = NoiseJump();
static_assert(kSamplesPerBlock % kNoiseLanes == 0);

BLOCK_STEPS int16_t NoiseValue(int32_t r) {
  float x = float(r) * kNoiseScale;
  return int16_t((0.5 - double(x)) * kNoiseSpan);
}

const int16_t* InputBlock(const Module& m, int32_t slot) { return g_modules[m.inputs[slot]].samples; }

struct Extremes {
  int16_t min, max;
};
BLOCK_STEPS Extremes ScanSteps(const int16_t* block) {
  int16_t low = kScanMinStart, high = kScanMaxStart;
  for (int32_t i = 0; i < kSamplesPerBlock; i++) {
    low = block[i] < low ? block[i] : low;
    high = block[i] > high ? block[i] : high;
  }
  return {low, high};
}
BLOCK_LOOP(Scan, ScanSteps, (const int16_t* block), (block))

void Fill(int16_t* out, int16_t value) {
  for (int32_t i = 0; i < kSamplesPerBlock; i++) out[i] = value;
}

// The level is clamped after truncation, where the clamp vectorises into plain
// integer minimum and maximum: the same samples, since truncation never moves
// a value across +-32767. The caller holds the gain within +-32768, so every
// product stays inside int32.
#ifdef __wasm_simd128__
// The web build with SIMD: the same steps eight samples at a time, written
// out, since the compiler's own vector code is slower here than scalar code.
BLOCK_STEPS void VolumeSteps(const int16_t* in, int16_t* out, float gain) {
  const v128_t g = wasm_f32x4_splat(gain);
  // Clamped before truncation here: the bounds are whole, so the same integers.
  const v128_t high = wasm_f32x4_splat(float(kVolumeLimit)), low = wasm_f32x4_splat(float(-kVolumeLimit));
  auto level = [&](v128_t x) {
    const v128_t y = wasm_f32x4_mul(wasm_f32x4_convert_i32x4(x), g);
    return TruncateSmall(wasm_f32x4_pmax(wasm_f32x4_pmin(y, high), low));
  };
  for (int32_t i = 0; i < kSamplesPerBlock; i += 8) {
    const v128_t x = wasm_v128_load(in + i);
    wasm_v128_store(out + i, wasm_i16x8_narrow_i32x4(level(Opaque(wasm_i32x4_extend_low_i16x8(x))),
                                                     level(Opaque(wasm_i32x4_extend_high_i16x8(x)))));
  }
}
#else
BLOCK_STEPS void VolumeSteps(const int16_t* in, int16_t* out, float gain) {
  for (int32_t i = 0; i < kSamplesPerBlock; i++) {
    int32_t y = int32_t(float(in[i]) * gain);
    y = y > kVolumeLimit ? kVolumeLimit : y;
    y = y < -kVolumeLimit ? -kVolumeLimit : y;
    out[i] = int16_t(y);
  }
}
#endif

BLOCK_LOOP(VolumeLoop, VolumeSteps, (const int16_t* in, int16_t* out, float gain), (in, out, gain))

#ifdef __wasm_simd128__
// The web build with SIMD: the saturating sum is the int32 sum clamped to
// -32768..32767, and the maximum with -32767 makes the lower bound exact.
BLOCK_STEPS void AdderSteps(const int16_t* a, const int16_t* b, int16_t* out) {
  const v128_t low = wasm_i16x8_splat(-kAdderLimit);
  for (int32_t i = 0; i < kSamplesPerBlock; i += 8)
    wasm_v128_store(out + i,
                    wasm_i16x8_max(wasm_i16x8_add_sat(wasm_v128_load(a + i), wasm_v128_load(b + i)), low));
}
#else
BLOCK_STEPS void AdderSteps(const int16_t* a, const int16_t* b, int16_t* out) {
  for (int32_t i = 0; i < kSamplesPerBlock; i++) {
    int32_t s = int32_t(a[i]) + int32_t(b[i]);
    s = s > kAdderLimit ? kAdderLimit : s;
    s = s < -kAdderLimit ? -kAdderLimit : s;
    out[i] = int16_t(s);
  }
}
#endif
BLOCK_LOOP(AdderLoop, AdderSteps, (const int16_t* a, const int16_t* b, int16_t* out), (a, b, out))

// The normalised product put back on the chosen scale: r = a b scale + offset,
// clamped after truncation (see VolumeSteps). Both factors lie within [-1, 1]
// since the extremes come from these very blocks, so |r| stays below 2^17.
struct ProductScale {
  int16_t minA, minB;
  float kA, kB, scale, offset;
};
#ifdef __wasm_simd128__
BLOCK_STEPS void ProductSteps(const int16_t* a, const int16_t* b, int16_t* out, ProductScale p) {
  const v128_t minA = wasm_i32x4_splat(p.minA), minB = wasm_i32x4_splat(p.minB);
  auto product = [&](v128_t x, v128_t y) {
    const v128_t na = wasm_f32x4_sub(
        wasm_f32x4_mul(
            wasm_f32x4_mul(wasm_f32x4_convert_i32x4(wasm_i32x4_sub(x, minA)), wasm_f32x4_splat(p.kA)),
            wasm_f32x4_splat(2.0f)),
        wasm_f32x4_splat(1.0f));
    const v128_t nb =
        wasm_f32x4_mul(wasm_f32x4_convert_i32x4(wasm_i32x4_sub(y, minB)), wasm_f32x4_splat(p.kB));
    const v128_t r = wasm_f32x4_add(wasm_f32x4_mul(wasm_f32x4_mul(na, nb), wasm_f32x4_splat(p.scale)),
                                    wasm_f32x4_splat(p.offset));
    // Truncated, with 1.5 * 2^23 added: the low 16 bits of the float's bits
    // are those of the integer (see TruncateSmall).
    const v128_t clamped = wasm_f32x4_pmax(wasm_f32x4_pmin(r, wasm_f32x4_splat(float(kProductLimit))),
                                           wasm_f32x4_splat(float(-kProductLimit)));
    return wasm_f32x4_add(wasm_f32x4_trunc(clamped), wasm_f32x4_splat(12582912.0f));
  };
  for (int32_t i = 0; i < kSamplesPerBlock; i += 8) {
    const v128_t x = wasm_v128_load(a + i), y = wasm_v128_load(b + i);
    const v128_t low = product(wasm_i32x4_extend_low_i16x8(x), wasm_i32x4_extend_low_i16x8(y));
    const v128_t high = product(wasm_i32x4_extend_high_i16x8(x), wasm_i32x4_extend_high_i16x8(y));
    // The low halves, as int16_t() takes them (+32768 becomes -32768).
    wasm_v128_store(out + i,
                    wasm_i8x16_shuffle(low, high, 0, 1, 4, 5, 8, 9, 12, 13, 16, 17, 20, 21, 24, 25, 28, 29));
  }
}
#else
BLOCK_STEPS void ProductSteps(const int16_t* a, const int16_t* b, int16_t* out, ProductScale p) {
  for (int32_t i = 0; i < kSamplesPerBlock; i++) {
    float na = (float(a[i] - p.minA) * p.kA) * 2.0f - 1.0f;
    float nb = float(b[i] - p.minB) * p.kB;
    int32_t r = int32_t((na * nb) * p.scale + p.offset);
    r = r > kProductLimit ? kProductLimit : r;
    r = r < -kProductLimit ? -kProductLimit : r;
    out[i] = int16_t(r);
  }
}
#endif

BLOCK_LOOP(ProductLoop, ProductSteps, (const int16_t* a, const int16_t* b, int16_t* out, ProductScale p),
           (a, b, out, p))

#ifdef __wasm_simd128__
// NoiseValue() of eight draws, written out for the web build (see VolumeSteps).
BLOCK_STEPS void NoiseEight(const uint32_t* draws, int16_t* out) {
  auto four = [](v128_t d) {
    const v128_t r = wasm_v128_and(wasm_u32x4_shr(d, 16), wasm_i32x4_splat(0x7FFF));
    const v128_t x = wasm_f32x4_mul(wasm_f32x4_convert_i32x4(r), wasm_f32x4_splat(kNoiseScale));
    // Truncated as doubles; the double 1.5 * 2^52 added to a whole number
    // within +-2^31 holds it in its low 32 bits.
    auto two = [](v128_t f) {
      return wasm_f64x2_add(wasm_f64x2_trunc(wasm_f64x2_mul(wasm_f64x2_sub(wasm_f64x2_splat(0.5), f),
                                                            wasm_f64x2_splat(kNoiseSpan))),
                            wasm_f64x2_splat(0x1.8p52));
    };
    return wasm_i32x4_shuffle(two(wasm_f64x2_promote_low_f32x4(x)),
                              two(wasm_f64x2_promote_low_f32x4(wasm_i32x4_shuffle(x, x, 2, 3, 2, 3))), 0, 2,
                              4, 6);
  };
  wasm_v128_store(out, wasm_i16x8_narrow_i32x4(four(wasm_v128_load(draws)), four(wasm_v128_load(draws + 4))));
}
#endif

// Runs of draws: each run's first sixteen follow from the previous run's last
// sixteen, and every draw from the one sixteen before it, so that both loops
// vectorise.
BLOCK_STEPS void NoiseSteps(uint32_t seed, int16_t* out) {
  constexpr int32_t kRun = 1024;
  uint32_t draws[kRun];
  for (int32_t k = 0; k < kNoiseLanes; k++) draws[k] = seed = seed * kNoiseMul + kNoiseAdd;
  for (int32_t start = 0; start < kSamplesPerBlock; start += kRun) {
    if (start > 0)
      for (int32_t k = 0; k < kNoiseLanes; k++)
        draws[k] = draws[kRun - kNoiseLanes + k] * kNoiseJump.mul + kNoiseJump.add;
    for (int32_t i = kNoiseLanes; i < kRun; i++)
      draws[i] = draws[i - kNoiseLanes] * kNoiseJump.mul + kNoiseJump.add;
#ifdef __wasm_simd128__
    for (int32_t i = 0; i < kRun; i += 8) NoiseEight(draws + i, out + start + i);
#else
    for (int32_t i = 0; i < kRun; i++) out[start + i] = NoiseValue(int32_t((draws[i] >> 16) & 0x7FFFu));
#endif
  }
}
BLOCK_LOOP(NoiseLoop, NoiseSteps, (uint32_t seed, int16_t* out), (seed, out))

}  // namespace

int16_t NoiseSample(int32_t r) { return NoiseValue(r); }

void ProcessNoise(int32_t index) { NoiseLoop(GetTickCount(), g_modules[index].samples); }

void ProcessVolume(int32_t index) {
  const Module& m = g_modules[index];
  const int16_t* in = InputBlock(m, 0);
  int16_t* out = m.samples;
  // Beyond +-32768 the gain saturates every non-zero input, as it does there.
  float gain = float(double(m.param) * kVolumeStep);
  gain = gain > kGainLimit ? kGainLimit : gain;
  gain = gain < -kGainLimit ? -kGainLimit : gain;
  VolumeLoop(in, out, gain);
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

BlockOutputFn g_speakerOutput = nullptr;

void ProcessSpeaker(int32_t index) {
  const Module& m = g_modules[index];
  std::memcpy(m.samples, InputBlock(m, 0), g_blockBytes);
  if (g_speakerOutput) g_speakerOutput(m.samples);
}

// The capture flow writes the Microphone's block; nothing to compute here.
void ProcessMicrophone(int32_t) {}
