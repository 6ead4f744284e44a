// The fast sine path against the scalar formula over every float angle the
// oscillator can form, on every instruction-set variant this processor runs.
// Sanitizer and web builds check a fixed strided subset (SINE_DOMAIN_STRIDE).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dsp/oscillator_sine.h"

#ifndef SINE_DOMAIN_STRIDE
// A build may define a larger stride; only the patterns 0, stride, 2 * stride and so on are then
// checked.
#define SINE_DOMAIN_STRIDE 1
#endif

namespace {

// Compares the samples of the sine variants with ReferenceSample over the float bit patterns from
// 0 to kSineDomainEnd. Workers draw chunk numbers from one atomic counter, FillChunk turns a
// number into angles, and CheckChunk records the outcome in the worker's own Tally. The tallies
// are merged under a mutex, and the expectations run once the workers have finished. A second test
// runs short and uneven lengths and watches for writes past the end.
constexpr int32_t kChunk = 8192;

// Each worker fills its own, and one more holds the merged totals. `recomputed` has one slot per
// variant and must be sized before CheckChunk, which indexes it unchecked.
struct Tally {
  uint64_t angles = 0, mismatches = 0;
  std::vector<uint64_t> recomputed;
  double worstError = 0.0;  // |approx - sin|, divided by the angle below 1
  float worstAngle = 0.0f;
  std::vector<std::string> firstMismatches;
};

// Angles with bit patterns first, first + stride, ... up to `last`.
int32_t FillChunk(uint32_t first, uint32_t last, uint32_t stride, float* angles) {
  int32_t n = 0;
  // The counter is 64 bits wide so that adding the stride near the top of the 32-bit range cannot
  // wrap and loop forever.
  for (uint64_t bits = first; bits <= last && n < kChunk; bits += stride)
    angles[n++] = __builtin_bit_cast(float, uint32_t(bits));
  return n;
}

void CheckChunk(const float* angles, int32_t n, const SineVariant* variants, int32_t variantCount,
                Tally& tally) {
  std::vector<int16_t> sine(n), square(n), fast(n);
  for (int32_t i = 0; i < n; i++) {
    const double x = angles[i];
    // Below 1 the error is relative, above it absolute: an error of 1e-9 at 0.5 counts as 2e-9.
    // Angle 0 divides by zero, so the next line leaves it out.
    const double error = std::fabs(ApproxSine(x) - std::sin(x)) / (x < 1.0 ? x : 1.0);
    if (x > 0.0 && error > tally.worstError) tally.worstError = error, tally.worstAngle = angles[i];
    // The expected samples are made once per chunk and serve all the variants.
    sine[i] = ReferenceSample(angles[i], false);
    square[i] = ReferenceSample(angles[i], true);
  }
  tally.angles += uint64_t(n);
  for (int32_t v = 0; v < variantCount; v++) {
    for (bool isSquare : {false, true}) {
      tally.recomputed[size_t(v)] += uint64_t(variants[v].run(angles, fast.data(), n, isSquare));
      const std::vector<int16_t>& want = isSquare ? square : sine;
      for (int32_t i = 0; i < n; i++) {
        if (fast[i] == want[i]) continue;
        tally.mismatches++;
        // The limit holds only for the stored text; `mismatches` goes on counting. %a prints the
        // angle exactly, so a failing one can be reproduced.
        if (tally.firstMismatches.size() < 10) {
          char line[160];
          std::snprintf(line, sizeof line, "%s %s angle %a: %d, want %d", variants[v].name,
                        isSquare ? "square" : "sine", double(angles[i]), fast[i], want[i]);
          tally.firstMismatches.push_back(line);
        }
      }
    }
  }
}

TEST(SineDomainTest, EveryAngleGivesTheScalarSamples) {
  const SineVariant* variants;
  const int32_t variantCount = SineVariants(&variants);
  ASSERT_GE(variantCount, 1);
  const uint32_t last = __builtin_bit_cast(uint32_t, kSineDomainEnd), stride = SINE_DOMAIN_STRIDE;
  const uint64_t span = uint64_t(kChunk) * stride;
  // Rounds up, since patterns 0 to `last` are last + 1 in number. With last = 8192 and stride 1
  // this gives 16384 / 8192 = 2, the second chunk holding one angle.
  const uint64_t chunks = (uint64_t(last) + span) / span;
  // The web build has no threads: there the one worker runs on the test's own.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  const unsigned threads = 1;
#else
  // hardware_concurrency may return 0 when the count is unknown.
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
#endif

  const auto start = std::chrono::steady_clock::now();
  std::atomic<uint64_t> next{0};
  std::mutex lock;
  Tally total;
  total.recomputed.assign(size_t(variantCount), 0);
  auto work = [&] {
    Tally own;
    own.recomputed.assign(size_t(variantCount), 0);
    std::vector<float> angles(kChunk);
    // Each increment hands out a different number, so no chunk is checked twice. As c < chunks, c
    // * span is at most `last` and fits in 32 bits.
    for (uint64_t c = next++; c < chunks; c = next++) {
      const int32_t n = FillChunk(uint32_t(c * span), last, stride, angles.data());
      CheckChunk(angles.data(), n, variants, variantCount, own);
    }
    // Taken once per worker, after its last chunk, so the checking itself runs without locking.
    std::lock_guard<std::mutex> hold(lock);
    total.angles += own.angles;
    total.mismatches += own.mismatches;
    for (int32_t v = 0; v < variantCount; v++) total.recomputed[size_t(v)] += own.recomputed[size_t(v)];
    if (own.worstError > total.worstError)
      total.worstError = own.worstError, total.worstAngle = own.worstAngle;
    for (const std::string& m : own.firstMismatches)
      if (total.firstMismatches.size() < 10) total.firstMismatches.push_back(m);
  };
  if (threads == 1) {
    work();
  } else {
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < threads; w++) workers.emplace_back(work);
    for (std::thread& t : workers) t.join();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("angles checked: %llu (every %sfloat in [0, %g]), %u thread(s), %.1f s\n",
              static_cast<unsigned long long>(total.angles),
              stride == 1 ? "" : (std::to_string(stride) + "th ").c_str(), double(kSineDomainEnd), threads,
              seconds);
  for (int32_t v = 0; v < variantCount; v++)
    std::printf("variant %s: %llu samples of sine and square made by the reference\n", variants[v].name,
                static_cast<unsigned long long>(total.recomputed[size_t(v)]));
  std::printf("largest approximation error %.3g (at %a), bound %.3g\n", total.worstError,
              double(total.worstAngle), kApproxSineError);
  // Shows that no chunk was dropped or repeated: for last = 10 and stride 4 the patterns 0, 4 and
  // 8 give 10 / 4 + 1 = 3.
  EXPECT_EQ(total.angles, (uint64_t(last) / stride) + 1);
  EXPECT_LE(total.worstError, kApproxSineError) << "at angle " << total.worstAngle;
  EXPECT_EQ(total.mismatches, 0u);
  for (const std::string& m : total.firstMismatches) ADD_FAILURE() << m;
}

// Outside the checked domain, and runs of every length around the vector
// widths and the internal run size, the reference decides.
TEST(SineDomainTest, OutsideTheDomainAndOddLengthsFollowTheReference) {
  const SineVariant* variants;
  const int32_t variantCount = SineVariants(&variants);
  const float outside[] = {-0.0f, -1e-30f, -1.0f, -3.0f, 51500.004f, 60000.0f, 1e6f, 3e38f};
  std::vector<float> angles;
  for (int32_t i = 0; i < 4099; i++)
    angles.push_back(outside[i % 8] + float(i % 3) * 1e-3f * (i % 8 ? 1.0f : 0.0f));
  for (int32_t v = 0; v < variantCount; v++) {
    for (bool isSquare : {false, true}) {
      for (int32_t n : {1, 3, 4, 7, 8, 4096, 4097, 4099}) {
        SCOPED_TRACE(testing::Message() << variants[v].name << (isSquare ? " square" : " sine") << ", " << n);
        // One element more than the run, filled with 7, shows whether the variant writes beyond n.
        std::vector<int16_t> out(size_t(n) + 1, 7);
        variants[v].run(angles.data(), out.data(), n, isSquare);
        for (int32_t i = 0; i < n; i++) ASSERT_EQ(out[i], ReferenceSample(angles[i], isSquare)) << angles[i];
        EXPECT_EQ(out[n], 7) << "wrote past the run";
      }
    }
  }
}

}  // namespace
