// A long random session with a fixed seed: the patch stays sound after every
// message, nothing crashes or hangs, and the session reaches the deep states
// (a full table, the Microphone, deletions, new links). ZELVATRO_FUZZ_SEED
// and ZELVATRO_FUZZ_EVENTS run other sessions by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/harness.h"

namespace {

constexpr uint64_t kSeed = 20261222;
constexpr uint64_t kEvents = 12000;
constexpr size_t kMicSamples = 22050 * 3;

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

// The web build has no threads; the test's time limit stands in for the watchdog there.
#ifdef __EMSCRIPTEN__
constexpr bool kWatchdog = false;
#else
constexpr bool kWatchdog = true;
#endif

TEST(RandomSession, FixedSeedKeepsThePatchSound) {
  std::string mic = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/zv_fuzz_mic_" +
                    std::to_string(::getpid()) + ".wav";
  ASSERT_TRUE(WriteTestWav(mic, kMicSamples));
  PrepareFuzzProcess(mic);
  SeededSource source(EnvNumber("ZELVATRO_FUZZ_SEED", kSeed));
  uint64_t wanted = EnvNumber("ZELVATRO_FUZZ_EVENTS", kEvents);
  uint64_t events = RunFuzzSession(&source, wanted, kWatchdog);
  std::remove(mic.c_str());
  const FuzzTally& t = SessionTally();
  std::printf(
      "events %llu, messages %llu, boxes closed %llu, most modules %llu, microphones %llu, "
      "deletions %llu, new links %llu\n",
      (unsigned long long)t.events, (unsigned long long)t.messages, (unsigned long long)t.modalsClosed,
      (unsigned long long)t.maxModules, (unsigned long long)t.micAdds, (unsigned long long)t.deletes,
      (unsigned long long)t.links);
  EXPECT_EQ(events, wanted) << "the program ended before the session did";
  if (wanted == kEvents) {
    EXPECT_EQ(t.maxModules, 20u);
    EXPECT_GT(t.micAdds, 1u);
    EXPECT_GT(t.deletes, 10u);
    EXPECT_GT(t.links, 10u);
    EXPECT_GT(t.modalsClosed, 10u);
  }
}

}  // namespace
