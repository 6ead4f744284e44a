// Which instruction-set variant of the block loops runs: the best this
// processor has, or the one ZELVATRO_SIMD names, chosen once per run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "dsp/block_loop.h"

namespace {

const char* const kNames[] = {"avx512", "avx2", "baseline"};

SimdVariant Best() {
  for (SimdVariant v : {kSimdAvx512, kSimdAvx2})
    if (SimdRuns(v)) return v;
  return kSimdBaseline;
}

// An unknown name, or a variant this processor lacks, is said once and the
// best one is used instead: a benchmark must not measure what it did not ask for
// without saying so.
SimdVariant Choose() {
  const SimdVariant best = Best();
  const char* wanted = std::getenv("ZELVATRO_SIMD");
  if (!wanted || !*wanted) return best;
  for (int32_t v = kSimdAvx512; v <= kSimdBaseline; v++) {
    if (std::strcmp(wanted, kNames[v]) != 0) continue;
    if (SimdRuns(SimdVariant(v))) return SimdVariant(v);
    std::fprintf(stderr, "ZELVATRO_SIMD=%s: this processor cannot run it; using %s\n", wanted, kNames[best]);
    return best;
  }
  std::fprintf(stderr, "ZELVATRO_SIMD=%s: not one of avx512, avx2, baseline; using %s\n", wanted,
               kNames[best]);
  return best;
}

}  // namespace

bool SimdRuns(SimdVariant variant) {
#ifdef SIMD_X86_VARIANTS
  __builtin_cpu_init();
  if (variant == kSimdAvx512)
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
  if (variant == kSimdAvx2) return __builtin_cpu_supports("avx2");
#endif
  return variant == kSimdBaseline;
}

SimdVariant ChosenSimd() {
  static const SimdVariant chosen = Choose();
  return chosen;
}

const char* SimdName(SimdVariant variant) { return kNames[variant]; }
