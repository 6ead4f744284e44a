// Oscillator synthesis against the worked values and a plain reference.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/processors.h"
#include "state/model.h"
#include "patch/patch.h"
#include "table.h"

namespace {

using fakes::TableTest;

class SynthesisTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    AddOscillator(0, 0, 0);
    g_moduleCount = 1;
  }
  // Returns a copy, so blocks of several runs can be compared although each call reuses the
  // samples of module 0.
  std::vector<int16_t> Run(int32_t frequency, int32_t phase, int32_t waveform) {
    g_modules[0].param = frequency;
    g_modules[0].phase = phase;
    g_modules[0].waveform = waveform;
    ProcessOscillator(0);
    return std::vector<int16_t>(g_modules[0].samples, g_modules[0].samples + kSamplesPerBlock);
  }
};

// One row of expected results for frequency f: c whole cycles in a block, the frequency those
// give, and the first triangle samples, where an empty list checks none. For 400, 400 x 16384 /
// 22050 = 297.2, cut to 297, and 297 x 22050 / 16384 is 399.71.
struct Worked {
  int32_t f, c;
  float effective;
  std::vector<int16_t> triangle;
};

TEST_F(SynthesisTest, WorkedCyclesFrequenciesAndTriangles) {
  const Worked rows[] = {
      {1, 0, 0.0f, {0, 0, 0, 0}},
      {2, 1, 1.3458252f, {}},
      {4, 2, 2.6916504f, {}},
      {400, 297, 399.71008f, {0, 1090, 2181, 3272}},
      {600, 445, 598.89221f, {0, 1666, 3333, 5000, 6666, 8333, 10000, 11666, 13333, 15000, 13333}},
      {11025, 8192, 11025.0f, {0, 0, 0, 0}},
  };
  for (const Worked& row : rows) {
    SCOPED_TRACE(row.f);
    EXPECT_EQ(OscillatorCycles(row.f), row.c);
    EXPECT_EQ(OscillatorFrequency(row.c), row.effective);
    std::vector<int16_t> block = Run(row.f, 0, 3);
    for (size_t i = 0; i < row.triangle.size(); i++) EXPECT_EQ(block[i], row.triangle[i]) << i;
    // Zero cycles must leave here, before the division by c below; 8192 cycles give 2 samples a
    // period, both 0.
    if (row.c == 0 || row.c == 8192) {
      for (int16_t s : block) ASSERT_EQ(s, 0);
      continue;
    }
    // The period is N div c whole samples, whatever the remainder.
    const int32_t period = kSamplesPerBlock / row.c;
    // At 600 the period is 16384 / 445 = 36 samples, so the triangle peaks at sample 9.
    for (int32_t i = period; i < kSamplesPerBlock; i++) ASSERT_EQ(block[i], block[i - period]) << i;
  }
}

TEST_F(SynthesisTest, FirstSineSamplesAt600Hz) {
  std::vector<int16_t> block = Run(600, 0, 1);
  EXPECT_EQ(std::vector<int16_t>(block.begin(), block.begin() + 5),
            (std::vector<int16_t>{0, 2547, 5020, 7348, 9462}));
}

struct ConstantCase {
  int32_t f, phase, waveform;
  int16_t value;
};

// At 1 the cycle count is cut to 0, so the angle is the phase alone. The square gives 15000 for a
// sine of 0, and the triangle stays 0 even at phase 90.
TEST_F(SynthesisTest, OneHertzIsAConstantSetByThePhase) {
  const ConstantCase cases[] = {
      {1, 0, 1, 0}, {1, 90, 1, 15000}, {1, 0, 2, 15000}, {1, 270, 2, -15000}, {1, 90, 3, 0},
  };
  for (const ConstantCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "phase " << c.phase << " waveform " << c.waveform);
    for (int16_t s : Run(c.f, c.phase, c.waveform)) ASSERT_EQ(s, c.value);
  }
}

// At half the rate each sample advances the angle by half a turn, so from phase 0 the sine would
// be 0 throughout but for rounding.
TEST_F(SynthesisTest, HalfTheRateIsResidueAtPhaseZeroAndFullSwingAt90) {
  std::vector<int16_t> sine = Run(11025, 0, 1);
  std::vector<int16_t> square = Run(11025, 0, 2);
  for (int32_t i = 0; i < kSamplesPerBlock; i++) {
    ASSERT_LT(std::abs(sine[i]), 100) << i;
    // A sine sample cut to 0 has lost the sign that the square was chosen by, so it is skipped.
    if (sine[i] != 0) {
      ASSERT_EQ(square[i], sine[i] < 0 ? -15000 : 15000) << i;
    }
  }
  // Full swing, give or take the one unit that the rounding of large angles costs.
  std::vector<int16_t> shifted = Run(11025, 90, 1);
  for (int32_t i = 0; i < kSamplesPerBlock; i++) {
    ASSERT_GE(i % 2 ? -shifted[i] : shifted[i], 14999) << i;
  }
  EXPECT_EQ(shifted[0], 15000);
  EXPECT_EQ(shifted[1], -15000);
}

TEST_F(SynthesisTest, WaveformOutsideOneToThreeLeavesTheBlock) {
  for (int32_t waveform : {0, 4, -1}) {
    // A ramp, unlike zeros, shows a block that was cleared instead of left alone.
    for (int32_t i = 0; i < kSamplesPerBlock; i++) g_modules[0].samples[i] = int16_t(i);
    std::vector<int16_t> block = Run(600, 0, waveform);
    for (int32_t i = 0; i < kSamplesPerBlock; i++) ASSERT_EQ(block[i], int16_t(i));
  }
}

// The written steps one sample at a time, as a check on the vectorised code.
int16_t Reference(int32_t f, int32_t phase, int32_t waveform, int32_t i) {
  // The product is cut to a multiple of 10: 1 x 16384 becomes 1638 x 10 = 16380, and 16380 / 22050
  // then gives 0 cycles.
  int32_t m = int32_t(double(f) * double(16384) * 0.1) * 10;
  int32_t c = int32_t(float(m) / float(22050));
  float effective = float(c * 22050) / float(16384);
  float phi = float(phase) * 0.017453292f;
  float omega = 6.283185f / float(22050);
  // The order of these float operations decides the rounding, and the test compares exactly, so
  // regrouping them can break it.
  float x = ((float(i) * effective) * omega) + phi;
  float t = float(std::sin(double(x)) * 15000.0);
  if (waveform == 1) return int16_t(t);
  return t < 0 ? -15000 : 15000;
}

TEST_F(SynthesisTest, SineAndSquareFollowTheScalarStepsExactly) {
  // The worked frequencies, then a sweep across the whole panel range.
  std::vector<int32_t> frequencies = {1, 2, 4, 37, 400, 600, 1000, 4321, 11025};
  for (int32_t f = 3; f <= 11025; f += 211) frequencies.push_back(f);
  for (int32_t f : frequencies) {
    for (int32_t phase : {0, 45, 90, 270, 360}) {
      for (int32_t waveform : {1, 2}) {
        SCOPED_TRACE(testing::Message() << f << " Hz, phase " << phase << ", waveform " << waveform);
        std::vector<int16_t> block = Run(f, phase, waveform);
        for (int32_t i = 0; i < kSamplesPerBlock; i++)
          ASSERT_EQ(block[i], Reference(f, phase, waveform, i)) << i;
      }
    }
  }
}

}  // namespace
