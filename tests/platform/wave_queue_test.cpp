// The output chain described ahead for a device that plays by itself: every
// sample the description gives is the sample the chain itself plays there,
// from any point of a loop, across its passes and past its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/wave/wave_queue.h"

namespace {

struct Chain {
  std::vector<std::vector<int16_t>> data;
  std::vector<WaveHeader> headers;
  OutputQueue queue;

  // Buffers of the given lengths with the loop flags as given; alike buffers
  // all hold the same ramp, others a ramp of their own.
  Chain(const std::vector<uint32_t>& lengths, int begin, int end, uint32_t loops, bool alike) {
    data.resize(lengths.size());
    headers.resize(lengths.size());
    ClearOutputQueue(&queue);
    for (size_t b = 0; b < lengths.size(); ++b) {
      data[b].resize(lengths[b]);
      for (uint32_t i = 0; i < lengths[b]; ++i) data[b][i] = int16_t(alike ? i * 7 : int(b) * 1000 + int(i));
      WaveHeader& h = headers[b];
      h = WaveHeader{};
      h.data = reinterpret_cast<char*>(data[b].data());
      h.bufferLength = lengths[b] * 2;
      if (int(b) == begin) {
        h.flags |= WHDR_BEGINLOOP;
        h.loops = loops;
      }
      if (int(b) == end) h.flags |= WHDR_ENDLOOP;
      EXPECT_EQ(PrepareWaveHeader(&h), MMSYSERR_NOERROR);
      EXPECT_EQ(QueueOutput(&queue, &h), MMSYSERR_NOERROR);
    }
  }
};

// The description's sample at k samples from now, or -1 past what it knows.
int Described(const OutputAhead& a, const std::vector<int16_t>& block, uint64_t k) {
  if (k >= a.span) return -1;
  return a.period ? block[k % a.period] : block[k];
}

TEST(OutputLookAhead, GivesWhatTheChainPlaysFromAnyPoint) {
  struct Case {
    const char* what;
    std::vector<uint32_t> lengths;
    int begin, end;
    uint32_t loops;
    bool alike;
    uint64_t advance;  // played before the description is taken
    uint32_t expectPeriod;
  };
  const Case cases[] = {
      {"five alike buffers looped, at the start", {64, 64, 64, 64, 64}, 0, 4, 1000, true, 0, 64},
      {"five alike buffers looped, mid-buffer", {64, 64, 64, 64, 64}, 0, 4, 1000, true, 201, 64},
      {"alike, in the last pass", {64, 64, 64}, 0, 2, 3, true, 2 * 192 + 10, 64},
      {"alike, less than a period left", {64, 64, 64}, 0, 2, 3, true, 3 * 192 - 20, 0},
      {"a pass of different buffers", {50, 70, 30}, 0, 2, 4, false, 77, 150},
      {"a loop of one buffer", {40}, 0, 0, 6, false, 13, 40},
      {"a loop after a lead-in and before a tail", {30, 64, 64, 20}, 1, 2, 3, true, 35, 64},
      {"a lead-in, before the loop", {30, 64, 64, 20}, 1, 2, 3, true, 5, 0},
      {"no loop at all", {30, 40}, -1, -1, 0, false, 12, 0},
      {"an open loop (its end not queued)", {30, 40}, 0, -1, 5, false, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Chain chain(c.lengths, c.begin, c.end, c.loops, c.alike);
    PlayOutput(&chain.queue, nullptr, c.advance);
    std::vector<int16_t> block(1024);
    OutputAhead a = LookAheadOutput(&chain.queue, block.data(), uint32_t(block.size()));
    EXPECT_EQ(a.period, c.expectPeriod);
    // Long enough to cross passes, the loop's end and the chain's end.
    const uint64_t total = 4000;
    std::vector<int16_t> played(total, 0);
    OutputQueue copy = chain.queue;
    uint64_t got = PlayOutput(&copy, played.data(), total);
    ASSERT_GE(got, std::min<uint64_t>(a.span, total));
    for (uint64_t k = 0; k < std::min<uint64_t>(a.span, total); ++k)
      ASSERT_EQ(Described(a, block, k), played[k]) << "at " << k;
    // Past the span the chain plays on only when the description says so.
    if (a.span < total) {
      EXPECT_EQ(a.more, got > a.span);
    }
  }
}

TEST(OutputLookAhead, ARewrittenBufferIsSeenAndTheChainsEndTold) {
  Chain chain({64, 64}, 0, 1, 10, true);
  std::vector<int16_t> block(64);
  PlayOutput(&chain.queue, nullptr, 100);
  chain.data[0][5] = 999;  // the buffers are no longer alike: the whole pass repeats
  OutputAhead a = LookAheadOutput(&chain.queue, block.data(), 64);
  EXPECT_EQ(a.period, 0u);  // a pass of 128 does not fit: only what fits, to be asked for again
  EXPECT_EQ(a.rendered, 64u);
  EXPECT_TRUE(a.more);

  Chain ended({10}, -1, -1, 0, false);
  PlayOutput(&ended.queue, nullptr, 10);
  a = LookAheadOutput(&ended.queue, block.data(), 64);
  EXPECT_EQ(a.rendered, 0u);
  EXPECT_FALSE(a.more);
}

}  // namespace
