// Every block loop of the evaluation (the sine path, the angle fill and the
// processors' loops) is built for AVX-512, for AVX2 and for the baseline, and
// the whole evaluation runs one of them: the best this processor runs, or the
// one the environment variable ZELVATRO_SIMD names (avx512, avx2, baseline),
// read once, so that benchmarks and tests can measure and check each. All give
// the same bits: the steps are plain IEEE float and integer operations, and
// nothing is contracted (-ffp-contract=off).
#pragma once
#include <cstdint>

enum SimdVariant : int32_t { kSimdAvx512 = 0, kSimdAvx2 = 1, kSimdBaseline = 2 };

// The variant in use, chosen at the first call.
SimdVariant ChosenSimd();
const char* SimdName(SimdVariant variant);
bool SimdRuns(SimdVariant variant);  // this processor can run it

#if defined(__GNUC__) && defined(__x86_64__)
#define SIMD_X86_VARIANTS 1
#define AVX2_TARGET [[gnu::target("avx2")]]
#ifdef __clang__
#define AVX512_TARGET [[gnu::target("avx512f,avx512vl,avx512bw,avx512dq"), clang::min_vector_width(512)]]
#else
#define AVX512_TARGET [[gnu::target("avx512f,avx512vl,avx512bw,avx512dq,prefer-vector-width=512")]]
#endif
#endif

// BLOCK_LOOP(Name, Steps, (parameters), (arguments)) defines Name, which runs
// Steps (an always_inline function) as compiled for the chosen variant.
#ifdef SIMD_X86_VARIANTS
#define BLOCK_LOOP(name, steps, params, args)                   \
  AVX512_TARGET auto name##Avx512 params { return steps args; } \
  AVX2_TARGET auto name##Avx2 params { return steps args; }     \
  auto name##Baseline params { return steps args; }             \
  auto name params {                                            \
    switch (ChosenSimd()) {                                     \
      case kSimdAvx512: return name##Avx512 args;               \
      case kSimdAvx2: return name##Avx2 args;                   \
      default: return name##Baseline args;                      \
    }                                                           \
  }
#else
#define BLOCK_LOOP(name, steps, params, args) \
  auto name params { return steps args; }
#endif

#define BLOCK_STEPS [[gnu::always_inline]] inline

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
// Four floats below 2^22 in magnitude truncated toward zero, as integers: the
// float 1.5 * 2^23 added to an integral value holds it in its low mantissa
// bits. Engines translate the saturating conversion into several times the
// instructions of these three.
inline v128_t TruncateSmall(v128_t x) {
  const v128_t magic = wasm_f32x4_splat(12582912.0f);
  return wasm_i32x4_sub(wasm_f32x4_add(wasm_f32x4_trunc(x), magic), magic);
}

// A value the compiler must take as it is. A widening of int16 lanes that it
// sees converted to float it merges into one conversion from int16, which it
// then makes lane by lane, eight times the instructions.
inline v128_t Opaque(v128_t x) {
  __asm__("" : "+r"(x));
  return x;
}
#endif
