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
  return __builtin_bit_cast(double,
                            __builtin_bit_cast(uint64_t, s) ^ (__builtin_bit_cast(uint64_t, y) << 63));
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
inline int32_t Samples(RunFn sine, RunFn square, const float* angles, int16_t* out, int32_t count,
                       bool isSquare) {
  constexpr int32_t kRun = 1024;
  int32_t recomputed = 0;
  for (int32_t start = 0; start < count; start += kRun) {
    const int32_t n = count - start < kRun ? count - start : kRun;
    recomputed += (isSquare ? square : sine)(angles + start, out + start, n);
  }
  return recomputed;
}

// The web build with SIMD: the same steps, two angles a vector, written out,
// since the compiler turns the vector of doubles back into floats lane by
// lane. Every operation is the IEEE one of the scalar code, in the same order.
// They run in three passes over a stretch of angles (the reduction, the
// series, the guard): in one pass each angle's long chain of dependent steps
// fills the processor's schedulers with waiting steps; measured, the three
// passes take 0.7 of its time. The series' multiplications are the most
// (two a cycle at best), so z and z^2 come with the reduction, whose steps are
// mostly additions, and the product with the amplitude with the guard.
#ifdef __wasm_simd128__
constexpr int32_t kStretch = 256;

// A constant the compiler must take as it is: else it turns y - kRound into
// y + -kRound, one more constant to hold in a register.
inline v128_t Held(double value) { return Opaque(wasm_f64x2_splat(value)); }

// What the reduction leaves for the series, one double an angle.
struct Reduced {
  double r[kStretch], y[kStretch], z[kStretch], z2[kStretch];
};

// For the doubles x of angles[0..count): k = round(x / pi) in the low bits of
// y, r = x - k pi, z = r^2 and z^2.
inline void Reduce(const float* angles, int32_t count, Reduced* out) {
  const v128_t round = Held(kRound), invPi = Held(kInvPi), piHigh = Held(kPiHigh), piLow = Held(kPiLow);
  for (int32_t i = 0; i < count; i += 2) {
    const v128_t x = wasm_f64x2_promote_low_f32x4(wasm_v128_load64_zero(angles + i));
    const v128_t y = wasm_f64x2_add(wasm_f64x2_mul(x, invPi), round);
    const v128_t k = wasm_f64x2_sub(y, round);
    const v128_t r = wasm_f64x2_sub(wasm_f64x2_sub(x, wasm_f64x2_mul(k, piHigh)), wasm_f64x2_mul(k, piLow));
    const v128_t z = wasm_f64x2_mul(r, r);
    wasm_v128_store(out->r + i, r);
    wasm_v128_store(out->y + i, y);
    wasm_v128_store(out->z + i, z);
    wasm_v128_store(out->z2 + i, wasm_f64x2_mul(z, z));
  }
}

// Approx(x), before the product with the amplitude, in place of r.
inline void Series(Reduced* in, int32_t count) {
  for (int32_t i = 0; i < count; i += 2) {
    const v128_t r = wasm_v128_load(in->r + i), z = wasm_v128_load(in->z + i);
    const v128_t z2 = wasm_v128_load(in->z2 + i), z4 = wasm_f64x2_mul(z2, z2);
    auto term = [&](double low, double high) {
      return wasm_f64x2_add(wasm_f64x2_splat(low), wasm_f64x2_mul(wasm_f64x2_splat(high), z));
    };
    const v128_t p = wasm_f64x2_add(
        wasm_f64x2_add(term(kS3, kS5), wasm_f64x2_mul(z2, term(kS7, kS9))),
        wasm_f64x2_mul(z4, wasm_f64x2_add(term(kS11, kS13), wasm_f64x2_mul(z2, wasm_f64x2_splat(kS15)))));
    const v128_t sine = wasm_f64x2_add(r, wasm_f64x2_mul(wasm_f64x2_mul(r, z), p));
    wasm_v128_store(in->r + i, wasm_v128_xor(sine, wasm_i64x2_shl(wasm_v128_load(in->y + i), 63)));
  }
}

// float(two doubles) of each half, as one vector of four floats.
inline v128_t Floats(v128_t low, v128_t high) {
  return wasm_i32x4_shuffle(wasm_f32x4_demote_f64x2_zero(low), wasm_f32x4_demote_f64x2_zero(high), 0, 1, 4,
                            5);
}

// Guarded() for angles[i..i+3] from their Approx(a); returns the four flags
// as lanes of -1 or 0.
template <bool kSquare>
inline v128_t GuardFour(const float* angles, const double* approx, int16_t* out) {
  const v128_t a = wasm_v128_load(angles);
  const v128_t amplitude = wasm_f64x2_splat(kAmplitude), margin = wasm_f64x2_splat(kMargin);
  const v128_t tLow = wasm_f64x2_mul(wasm_v128_load(approx), amplitude),
               tHigh = wasm_f64x2_mul(wasm_v128_load(approx + 2), amplitude);
  const v128_t scale = wasm_i32x4_min(a, wasm_i32x4_splat(kOneBits));
  const v128_t mLow = wasm_f64x2_mul(margin, wasm_f64x2_promote_low_f32x4(scale));
  const v128_t mHigh =
      wasm_f64x2_mul(margin, wasm_f64x2_promote_low_f32x4(wasm_i32x4_shuffle(scale, scale, 2, 3, 2, 3)));
  const v128_t low = Floats(wasm_f64x2_sub(tLow, mLow), wasm_f64x2_sub(tHigh, mHigh));
  const v128_t high = Floats(wasm_f64x2_add(tLow, mLow), wasm_f64x2_add(tHigh, mHigh));
  v128_t samples, differs;
  if (kSquare) {
    const v128_t zero = wasm_f32x4_splat(0.0f), negative = wasm_f32x4_lt(low, zero);
    samples = wasm_v128_bitselect(wasm_i32x4_splat(-kSquareLevel), wasm_i32x4_splat(kSquareLevel), negative);
    differs = wasm_v128_xor(negative, wasm_f32x4_lt(high, zero));
  } else {
    // Whole floats compare as the integers they hold (-0 equals 0).
    const v128_t whole = wasm_f32x4_trunc(low);
    samples = TruncateSmall(whole);
    differs = wasm_f32x4_ne(whole, wasm_f32x4_trunc(high));
  }
  // Inside the domain |t| stays near 15000; outside it a flagged sample is
  // made again, so neither the truncation's range nor the narrowing's
  // saturation reaches the output.
  wasm_v128_store64_lane(out, wasm_i16x8_narrow_i32x4(samples, samples), 0);
  // Outside the domain: with the sign bit flipped, the bits of 0 up to its end
  // are the lowest signed integers, and negative angles (-0 too) and NaN lie
  // above them.
  const v128_t shift = wasm_i32x4_splat(INT32_MIN);
  const v128_t end = wasm_i32x4_splat(int32_t(__builtin_bit_cast(uint32_t, kSineDomainEnd) ^ 0x80000000u));
  return wasm_v128_or(differs, wasm_i32x4_gt(Opaque(wasm_v128_xor(a, shift)), end));
}

template <bool kSquare>
int32_t WasmRun(const float* angles, int16_t* out, int32_t count) {
  alignas(16) Reduced reduced;
  v128_t flags = wasm_i32x4_splat(0);
  const int32_t whole = count & ~3;
  for (int32_t start = 0; start < whole; start += kStretch) {
    const int32_t n = whole - start < kStretch ? whole - start : kStretch;
    Reduce(angles + start, n, &reduced);
    Series(&reduced, n);
    for (int32_t i = 0; i < n; i += 4)
      flags = wasm_i32x4_sub(flags, GuardFour<kSquare>(angles + start + i, reduced.r + i, out + start + i));
  }
  int32_t flagged = wasm_i32x4_extract_lane(flags, 0) + wasm_i32x4_extract_lane(flags, 1) +
                    wasm_i32x4_extract_lane(flags, 2) + wasm_i32x4_extract_lane(flags, 3);
  for (int32_t i = whole; i < count; i++) flagged += Guarded<kSquare>(angles[i], &out[i]);
  if (flagged == 0) return 0;
  for (int32_t i = 0; i < count; i++)
    if (Guarded<kSquare>(angles[i], &out[i])) out[i] = ReferenceSample(angles[i], kSquare);
  return flagged;
}
int32_t BaselineSine(const float* a, int16_t* o, int32_t n) { return WasmRun<false>(a, o, n); }
int32_t BaselineSquare(const float* a, int16_t* o, int32_t n) { return WasmRun<true>(a, o, n); }
#else
int32_t BaselineSine(const float* a, int16_t* o, int32_t n) { return FastRun<false>(a, o, n); }
int32_t BaselineSquare(const float* a, int16_t* o, int32_t n) { return FastRun<true>(a, o, n); }
#endif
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
