// Why the fast samples are exact. Let t = ApproxSine(a) * 15000 and t* the
// reference's sin(a) * 15000, both rounded to double. The reference sample is
// G(t*), where G (the float rounding truncated, or its sign) never decreases
// as t grows. By kApproxSineError, |t - t*| < m, with m = kMargin for a >= 1
// and kMargin * a below (there the reduction is exact and the error relative).
// So wherever G(t - m) == G(t + m), that value is G(t*); the few angles where
// they differ (330 of the domain's 1.2 billion) are made by the reference.
#include "dsp/oscillator_sine.h"

#include <cmath>

#include "dsp/block_loop.h"

namespace {

constexpr double kAmplitude = 15000.0;
constexpr int16_t kSquareLevel = 15000;

// pi in two parts: the high part has 35 significant bits, so k * kPiHigh is
// exact for every k below 2^18 (the domain needs k < 2^15), and x - k * kPiHigh
// is exact for x near it.
constexpr double kPiHigh = 0x1.921fb5444p+1;
constexpr double kPiLow = 0x1.68c234c4c6629p-38;
constexpr double kInvPi = 0x1.45f306dc9c883p-2;
// Adding and taking off 1.5 * 2^52 rounds a double below 2^51 to an integer.
constexpr double kRound = 0x1.8p52;

// (-1)^n / n! for n = 3, 5, ..., 15, correctly rounded.
constexpr double kS3 = -0x1.5555555555555p-3, kS5 = 0x1.1111111111111p-7, kS7 = -0x1.a01a01a01a01ap-13,
                 kS9 = 0x1.71de3a556c734p-19, kS11 = -0x1.ae64567f544e4p-26, kS13 = 0x1.6124613a86d09p-33,
                 kS15 = -0x1.ae7f3e733b81fp-41;

// Fourfold above the scaled bound plus one ulp of the library's own sine and
// the roundings of the two products and of t +- m: each below 2^-40 at
// |t| <= 15000, and below 2^-53 |t| when scaled by a below 1.
constexpr double kMargin = 1e-6;
static_assert(kMargin > 4 * (kAmplitude * (kApproxSineError + 0x1p-50) + 0x1p-38), "margin below the bound");

constexpr int32_t kOneBits = 0x3f800000;  // 1.0f

inline double Approx(double x) {
  const double y = x * kInvPi + kRound;  // k = round(x / pi) in its low bits
  const double k = y - kRound;
  const double r = (x - k * kPiHigh) - k * kPiLow;
  const double z = r * r;
  // Estrin's grouping: shorter chains than Horner's, so more lanes in flight.
  const double z2 = z * z, z4 = z2 * z2;
  const double p = ((kS3 + kS5 * z) + z2 * (kS7 + kS9 * z)) + z4 * ((kS11 + kS13 * z) + z2 * kS15);
  const double s = r + (r * z) * p;
  // sin(x) = (-1)^k sin(r): k's lowest bit becomes the sign bit.
  return __builtin_bit_cast(double, __builtin_bit_cast(uint64_t, s) ^ (__builtin_bit_cast(uint64_t, y) << 63));
}

inline int16_t Level(float t) { return t < 0.0f ? int16_t(-kSquareLevel) : kSquareLevel; }

// The guard for one angle: G(t - m) as the sample, and whether G(t + m)
// differs or the angle lies outside the domain. Branch-free, so that a loop
// of it vectorises.
template <bool kSquare>
[[gnu::always_inline]] inline int32_t Guarded(float a, int16_t* sample) {
  const double t = Approx(double(a)) * kAmplitude;
  // min(a, 1) as integers (non-negative floats order like their bits): a
  // float select here would keep the loop from vectorising.
  const int32_t bits = __builtin_bit_cast(int32_t, a);
  const double margin = kMargin * double(__builtin_bit_cast(float, bits < kOneBits ? bits : kOneBits));
  const float low = float(t - margin), high = float(t + margin);
  int32_t differs;
  if (kSquare) {
    *sample = Level(low);
    differs = (low < 0.0f) != (high < 0.0f);
  } else {
    *sample = int16_t(int32_t(low));
    differs = int32_t(low) != int32_t(high);
  }
  return differs | int32_t(a < 0.0f) | int32_t(!(a <= kSineDomainEnd));
}

// Returns how many samples of the run the reference had to make. A run with
// none (nearly all) costs one vector pass; the others are gone over again.
template <bool kSquare>
[[gnu::always_inline]] inline int32_t FastRun(const float* angles, int16_t* out, int32_t count) {
  int32_t flagged = 0;
  for (int32_t i = 0; i < count; i++) flagged += Guarded<kSquare>(angles[i], &out[i]);
  if (flagged == 0) return 0;
  for (int32_t i = 0; i < count; i++)
    if (Guarded<kSquare>(angles[i], &out[i])) out[i] = ReferenceSample(angles[i], kSquare);
  return flagged;
}

using RunFn = int32_t (*)(const float*, int16_t*, int32_t);

// Runs of 1024, so that a flagged angle costs a second pass over a short run.
inline int32_t Samples(RunFn sine, RunFn square, const float* angles, int16_t* out, int32_t count, bool isSquare) {
  constexpr int32_t kRun = 1024;
  int32_t recomputed = 0;
  for (int32_t start = 0; start < count; start += kRun) {
    const int32_t n = count - start < kRun ? count - start : kRun;
    recomputed += (isSquare ? square : sine)(angles + start, out + start, n);
  }
  return recomputed;
}

int32_t BaselineSine(const float* a, int16_t* o, int32_t n) { return FastRun<false>(a, o, n); }
int32_t BaselineSquare(const float* a, int16_t* o, int32_t n) { return FastRun<true>(a, o, n); }
int32_t Baseline(const float* angles, int16_t* out, int32_t count, bool square) {
  return Samples(BaselineSine, BaselineSquare, angles, out, count, square);
}

// x86-64: AVX-512 and AVX2 copies beside the baseline (SSE2) one.
#ifdef SIMD_X86_VARIANTS
AVX2_TARGET int32_t Avx2Sine(const float* a, int16_t* o, int32_t n) { return FastRun<false>(a, o, n); }
AVX2_TARGET int32_t Avx2Square(const float* a, int16_t* o, int32_t n) { return FastRun<true>(a, o, n); }
int32_t Avx2(const float* angles, int16_t* out, int32_t count, bool square) {
  return Samples(Avx2Sine, Avx2Square, angles, out, count, square);
}
AVX512_TARGET int32_t Avx512Sine(const float* a, int16_t* o, int32_t n) { return FastRun<false>(a, o, n); }
AVX512_TARGET int32_t Avx512Square(const float* a, int16_t* o, int32_t n) { return FastRun<true>(a, o, n); }
int32_t Avx512(const float* angles, int16_t* out, int32_t count, bool square) {
  return Samples(Avx512Sine, Avx512Square, angles, out, count, square);
}
#endif

struct Available {
  SineVariant list[3];
  int32_t count = 0;
  SineVariant chosen;
};

Available FindVariants() {
  Available found;
  const SineVariant all[] = {
#ifdef SIMD_X86_VARIANTS
      {"avx512", Avx512},
      {"avx2", Avx2},
#else
      {"avx512", Baseline},
      {"avx2", Baseline},
#endif
      {"baseline", Baseline}};
  for (int32_t v = kSimdAvx512; v <= kSimdBaseline; v++)
    if (SimdRuns(SimdVariant(v))) found.list[found.count++] = all[v];
  found.chosen = all[ChosenSimd()];
  return found;
}
const Available& Variants() {
  static const Available found = FindVariants();
  return found;
}

}  // namespace

double ApproxSine(double x) { return Approx(x); }

int16_t ReferenceSample(float angle, bool square) {
  const float t = float(std::sin(double(angle)) * kAmplitude);
  return square ? Level(t) : int16_t(t);
}

int32_t OscillatorSamples(const float* angles, int16_t* out, int32_t count, bool square) {
  return Variants().chosen.run(angles, out, count, square);
}

int32_t SineVariants(const SineVariant** variants) {
  *variants = Variants().list;
  return Variants().count;
}
