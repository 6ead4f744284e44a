// Noise, Volume, Adder, Multiplier, Speaker and Microphone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "dsp/block_loop.h"
#include "dsp/processors.h"
#include "state/model.h"
#include "patch/patch.h"
#include "table.h"

namespace {

using fakes::TableTest;
using Block = std::vector<int16_t>;

Block Constant(int16_t value) { return Block(kSamplesPerBlock, value); }
Block Sine(double amplitude, double cycles) {
  Block b(kSamplesPerBlock);
  for (int32_t i = 0; i < kSamplesPerBlock; i++)
    b[i] = int16_t(amplitude * std::sin(6.283185307179586 * cycles * i / kSamplesPerBlock));
  return b;
}

// Records 1 and 2 are the inputs (Noise records with blocks), record 3 the
// processor under test, wired to them.
class ProcessorTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    AddSpeaker(0, 0, 0);
    AddNoise(1, 0, 0);
    AddNoise(2, 0, 0);
    g_moduleCount = 3;
  }
  void Make(void (*add)(int32_t, int32_t, int32_t), int32_t param = 0) {
    add(3, 0, 0);
    g_moduleCount = 4;
    g_modules[3].inputs[0] = 1;
    g_modules[3].inputs[1] = 2;
    if (param) g_modules[3].param = param;
  }
  Block Run(const Block& a, const Block& b = Block()) {
    std::copy(a.begin(), a.end(), g_modules[1].samples);
    std::copy(b.begin(), b.end(), g_modules[2].samples);
    g_modules[3].process(3);
    return Block(g_modules[3].samples, g_modules[3].samples + kSamplesPerBlock);
  }
};

TEST_F(ProcessorTest, NoiseMapsDrawsOntoPlusMinus15000SeededByTheTick) {
  EXPECT_EQ(NoiseSample(0), 15000);
  EXPECT_EQ(NoiseSample(16383), 0);
  EXPECT_EQ(NoiseSample(32767), -15000);
  fakes::g_tick = 12345;
  g_modules[1].process(1);
  g_modules[2].process(2);
  const Block first(g_modules[1].samples, g_modules[1].samples + kSamplesPerBlock);
  EXPECT_EQ(first, Block(g_modules[2].samples, g_modules[2].samples + kSamplesPerBlock));
  int16_t low = 0, high = 0;
  for (int16_t s : first) {
    low = std::min(low, s);
    high = std::max(high, s);
  }
  EXPECT_GE(low, -15000);
  EXPECT_LE(high, 15000);
  EXPECT_LT(low, -14000);
  EXPECT_GT(high, 14000);
}

// The generator's own serial steps, as a check on the block's interleaved lanes.
TEST_F(ProcessorTest, NoiseBlockIsTheSerialSequenceForAnySeed) {
  for (uint32_t seed : {0u, 1u, 12345u, 0x7FFFFFFFu, 0xDEADBEEFu, 0xFFFFFFFFu}) {
    fakes::g_tick = seed;
    g_modules[1].process(1);
    uint32_t state = seed;
    for (int32_t i = 0; i < kSamplesPerBlock; i++) {
      state = state * 1103515245u + 12345u;
      ASSERT_EQ(g_modules[1].samples[i], NoiseSample(int32_t((state >> 16) & 0x7FFFu))) << seed << " " << i;
    }
  }
}

struct VolumeCase {
  int32_t level;
  int16_t in, out;
};

TEST_F(ProcessorTest, VolumeScalesAndClips) {
  const VolumeCase cases[] = {
      {50, 12345, 12345},    {50, -32768, -32767}, {50, 32767, 32767}, {100, 20000, 32767},
      {100, -20000, -32767}, {0, -20000, 0},       {75, 1001, 1501},   {1, 12345, 246},
      {75, -1001, -1501},    {33, -3, -1},
  };
  Make(AddVolume);
  for (const VolumeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " input " << c.in);
    g_modules[3].param = c.level;
    EXPECT_EQ(Run(Constant(c.in)), Constant(c.out));
  }
}

TEST_F(ProcessorTest, AdderClampsToPlusMinus32767) {
  const int16_t cases[][3] = {{20000, 20000, 32767},
                              {-20000, -20000, -32767},
                              {100, -50, 50},
                              {-32768, 0, -32767},
                              {32767, -32768, -1}};
  Make(AddAdder);
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(Run(Constant(c[0]), Constant(c[1])), Constant(c[2]));
  }
}

// Known answers of the written steps. Each block holds the extremes of its
// input in samples 0 and 1 and the cases from sample 2 on; ranges of powers of
// two keep every step exact, so each value is worked out by hand.
struct ProductCase {
  int16_t a, b, out;
};

struct Extremes {
  int16_t min, max;
};

struct ProductBlocks {
  Extremes a, b;
  std::vector<ProductCase> cases;
};

TEST_F(ProcessorTest, MultiplierMapsTheProductOntoTheWiderInput) {
  const ProductBlocks blocks[] = {
      // rangeA 4096 > rangeB 256: r = a b 4096 - 2048.
      {{-2048, 2048},
       {100, 356},
       {
           {2048, 356, 2048},    // a 1, b 1
           {-2048, 356, -6144},  // a -1, b 1: below both inputs
           {1024, 228, -1024},   // a 0.5, b 0.5
           {-1024, 164, -2560},  // a -0.5, b 0.25
           {2048, 100, -2048},   // b 0: the first input's minimum, not 0
           {0, 356, -2048},      // a 0
           {1, 101, -2047},      // a 1/2048, b 1/256: r -2047.9921875, cut toward 0
       }},
      // Equal ranges (256) take the second input's: r = a b 256 + 1000.
      {{-128, 128},
       {1000, 1256},
       {
           {128, 1256, 1256},
           {-128, 1256, 744},
           {64, 1128, 1064},
           {0, 1256, 1000},
       }},
      // rangeB 32768 > rangeA 256: r = a b 32768 - 32768, held at -32768.
      {{-128, 128},
       {-32768, 0},
       {
           {-128, 0, -32768},  // r -65536
           {128, 0, 0},
           {64, -16384, -24576},
       }},
  };
  Make(AddMultiplier);
  for (const ProductBlocks& p : blocks) {
    SCOPED_TRACE(testing::Message() << "A " << p.a.min << ".." << p.a.max << ", B " << p.b.min << ".."
                                    << p.b.max);
    Block a = Constant(p.a.min), b = Constant(p.b.min);
    a[1] = p.a.max;
    b[1] = p.b.max;
    for (size_t i = 0; i < p.cases.size(); i++) {
      a[i + 2] = p.cases[i].a;
      b[i + 2] = p.cases[i].b;
    }
    const Block out = Run(a, b);
    for (size_t i = 0; i < p.cases.size(); i++)
      EXPECT_EQ(out[i + 2], p.cases[i].out) << p.cases[i].a << " x " << p.cases[i].b;
  }
}

// Two equal +-15000 sines give r = 30000 p - 15000: 0 in both maps to
// -15000, and the lowest value, -18750, comes at a = -0.5, b = 0.25.
TEST_F(ProcessorTest, MultiplierOfTwoEqualSinesReachesBelowTheirMinimum) {
  Make(AddMultiplier);
  Block sine = Sine(15000, 3);
  sine[1] = 15000;
  sine[2] = -15000;
  Block out = Run(sine, sine);
  EXPECT_EQ(out[0], -15000);  // a = 0
  EXPECT_EQ(out[1], 15000);   // a = 1, b = 1
  EXPECT_EQ(out[2], -15000);  // b = 0
  const int16_t low = *std::min_element(out.begin(), out.end());
  EXPECT_GE(low, -18750);
  EXPECT_LE(low, -18740);
  EXPECT_LE(*std::max_element(out.begin(), out.end()), 15000);
}

TEST_F(ProcessorTest, MultiplierInputOfOnlyMinus32768HasRangeOne) {
  Make(AddMultiplier);
  Block b = Constant(0);
  b[7] = 1000;
  Block out = Run(Constant(-32768), b);
  // rangeA 1 (max stays at the scan's -32767): a = -1, so r = -b x 1000 + 0.
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[7], -1000);
}

// A constant input has no range to normalise by: the product is silence.
TEST_F(ProcessorTest, MultiplierWithAConstantInputIsSilent) {
  const std::pair<Block, Block> cases[] = {
      {Constant(0), Sine(15000, 5)},
      {Sine(12000, 5), Constant(300)},
      {Constant(500), Constant(-200)},
  };
  Make(AddMultiplier);
  for (const auto& [a, b] : cases) {
    SCOPED_TRACE(testing::Message() << a[0] << " / " << b[0]);
    EXPECT_EQ(Run(a, b), Constant(0));
  }
}

// The vectorised loops against the written steps, one sample at a time, over
// every 16-bit input (Volume at every level, Adder) and over blocks of many
// different ranges (Multiplier, equal ranges included).
int16_t Gain(int16_t in, int32_t level) {
  float y = float(in) * float(double(level) * 0.02);
  if (y > 32767.0f) y = 32767.0f;
  if (y < -32767.0f) y = -32767.0f;
  return int16_t(y);
}

int16_t Sum(int16_t a, int16_t b) { return int16_t(std::clamp(int32_t(a) + int32_t(b), -32767, 32767)); }

// The written single-precision steps for one sample, with the extremes given.
int16_t Product(int16_t a, int16_t b, int16_t minA, int16_t maxA, int16_t minB, int16_t maxB) {
  float rangeA = float(maxA - minA), rangeB = float(maxB - minB);
  float kA = 1.0f / rangeA, kB = 1.0f / rangeB;
  float na = (float(a - minA) * kA) * 2.0f - 1.0f;
  float nb = float(b - minB) * kB;
  float p = na * nb;
  float r = rangeA > rangeB ? p * rangeA + float(minA) : p * rangeB + float(minB);
  if (r > 32768.0f) r = 32768.0f;
  if (r < -32768.0f) r = -32768.0f;
  return int16_t(r);
}

// Every 16-bit value once, in four blocks; the second input a scrambled copy.
std::vector<std::pair<Block, Block>> EveryValue() {
  std::vector<std::pair<Block, Block>> blocks;
  for (int32_t start = 0; start < 65536; start += kSamplesPerBlock) {
    Block a(kSamplesPerBlock), b(kSamplesPerBlock);
    for (int32_t i = 0; i < kSamplesPerBlock; i++) {
      a[i] = int16_t(start + i - 32768);
      b[i] = int16_t(((start + i) * 7919) % 65536 - 32768);
    }
    blocks.push_back({a, b});
  }
  return blocks;
}

TEST_F(ProcessorTest, VolumeAndAdderFollowTheScalarStepsForEveryInput) {
  const auto blocks = EveryValue();
  Make(AddVolume);
  // The panel's levels, then stored ones far outside them (a hand-edited file).
  std::vector<int32_t> levels;
  for (int32_t level = 0; level <= 100; level++) levels.push_back(level);
  for (int32_t level : {-1, -100, 1638350, 1638450, 2000000, -2000000, INT32_MAX, INT32_MIN})
    levels.push_back(level);
  for (int32_t level : levels) {
    g_modules[3].param = level;
    for (const auto& [a, b] : blocks) {
      const Block out = Run(a);
      for (int32_t i = 0; i < kSamplesPerBlock; i++)
        ASSERT_EQ(out[i], Gain(a[i], level)) << level << " " << a[i];
    }
  }
  LocalFreeBlock(3);
  Make(AddAdder);
  for (const auto& [a, b] : blocks) {
    const Block out = Run(a, b);
    for (int32_t i = 0; i < kSamplesPerBlock; i++)
      ASSERT_EQ(out[i], Sum(a[i], b[i])) << a[i] << " + " << b[i];
  }
}

// The scan as written: it starts from +32767 and -32767, not from a sample.
std::pair<int16_t, int16_t> ScanExtremes(const Block& block) {
  int16_t low = 32767, high = -32767;
  for (int16_t s : block) {
    if (s < low) low = s;
    if (s > high) high = s;
  }
  return {low, high};
}

Block Uniform(std::mt19937& random, int32_t low, int32_t high) {
  std::uniform_int_distribution<int32_t> draw(low, high);
  Block b(kSamplesPerBlock);
  for (int16_t& s : b) s = int16_t(draw(random));
  return b;
}

TEST_F(ProcessorTest, MultiplierFollowsTheScalarStepsOverManyRanges) {
  Make(AddMultiplier);
  std::mt19937 random(2024);
  std::uniform_int_distribution<int32_t> bound(-32768, 32767);
  for (int32_t trial = 0; trial < 200; trial++) {
    const int32_t a0 = bound(random), a1 = bound(random), b0 = bound(random), b1 = bound(random);
    const Block a = Uniform(random, std::min(a0, a1), std::max(a0, a1));
    // Every fourth trial shares the first input's range.
    const Block b = trial % 4 ? Uniform(random, std::min(b0, b1), std::max(b0, b1)) : a;
    const auto [minA, maxA] = ScanExtremes(a);
    const auto [minB, maxB] = ScanExtremes(b);
    if (minA == maxA || minB == maxB) continue;
    const Block out = Run(a, b);
    for (int32_t i = 0; i < kSamplesPerBlock; i++)
      ASSERT_EQ(out[i], Product(a[i], b[i], minA, maxA, minB, maxB)) << "trial " << trial << " sample " << i;
  }
}

TEST_F(ProcessorTest, SpeakerCopiesItsInputAndFillsTheOutputRing) {
  g_modules[0].inputs[0] = 1;
  const Block in = Sine(20000, 7);
  std::copy(in.begin(), in.end(), g_modules[1].samples);
  g_modules[0].process(0);
  EXPECT_EQ(Block(g_modules[0].samples, g_modules[0].samples + kSamplesPerBlock), in);
  EXPECT_EQ(fakes::g_fillCount, 1);
  for (const auto& buffer : fakes::g_output) EXPECT_EQ(Block(buffer, buffer + kSamplesPerBlock), in);
}

// The suite runs once per variant (ZELVATRO_SIMD): each run must really use it.
TEST(SimdTest, TheVariantTheEnvironmentNamesIsTheOneInUse) {
  const char* wanted = std::getenv("ZELVATRO_SIMD");
  if (!wanted) GTEST_SKIP() << "ZELVATRO_SIMD not set";
  for (SimdVariant v : {kSimdAvx512, kSimdAvx2, kSimdBaseline})
    if (std::string(wanted) == SimdName(v) && !SimdRuns(v))
      GTEST_SKIP() << wanted << ": not on this processor";
  EXPECT_STREQ(SimdName(ChosenSimd()), wanted);
}

}  // namespace
