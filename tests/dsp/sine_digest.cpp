// Prints a digest of the oscillator's sine and square samples for the float
// angles whose bit patterns run from FIRST to LAST (default: the whole
// domain), so that two builds (native, web) can be shown to give the same
// samples. --reference digests the scalar formula's samples instead (with
// this build's own sin). Usage: sine_digest [--reference] [FIRST LAST]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dsp/oscillator_sine.h"

namespace {

// The scalar formula over a run, the same shape as OscillatorSamples.
int32_t ReferenceSamples(const float* angles, int16_t* out, int32_t count, bool square) {
  for (int32_t i = 0; i < count; i++) out[i] = ReferenceSample(angles[i], square);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t end = __builtin_bit_cast(uint32_t, kSineDomainEnd);
  const bool reference = argc > 1 && std::strcmp(argv[1], "--reference") == 0;
  if (reference) argc--, argv++;
  if (argc != 1 && argc != 3) {
    std::fprintf(stderr, "usage: sine_digest [--reference] [FIRST LAST]\n");
    return 2;
  }
  const auto samples = reference ? ReferenceSamples : OscillatorSamples;
  const uint32_t first = argc == 3 ? uint32_t(std::strtoul(argv[1], nullptr, 0)) : 0;
  const uint32_t last = argc == 3 ? uint32_t(std::strtoul(argv[2], nullptr, 0)) : end;
  if (first > last || last > end) {
    std::fprintf(stderr, "sine_digest: the range must lie within 0..%u\n", end);
    return 2;
  }
  constexpr int32_t kRun = 16384;
  static float angles[kRun];
  static int16_t sine[kRun], square[kRun];
  uint64_t digest = 14695981039346656037ull, recomputed = 0;  // FNV-1a over the samples
  for (uint64_t base = first; base <= last; base += kRun) {
    int32_t n = 0;
    for (uint64_t bits = base; bits <= last && n < kRun; bits++)
      angles[n++] = __builtin_bit_cast(float, uint32_t(bits));
    recomputed += uint64_t(samples(angles, sine, n, false));
    recomputed += uint64_t(samples(angles, square, n, true));
    for (int32_t i = 0; i < n; i++) {
      digest = (digest ^ uint16_t(sine[i])) * 1099511628211ull;
      digest = (digest ^ uint16_t(square[i])) * 1099511628211ull;
    }
  }
  std::printf("%u %u %016llx %llu\n", first, last, static_cast<unsigned long long>(digest),
              static_cast<unsigned long long>(recomputed));
  return 0;
}
