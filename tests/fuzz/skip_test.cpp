// The skip of unchanged evaluations is invisible: one seeded random session
// that keeps the patch whole (slider drags, typed numbers, Play and Stop, a
// Microphone recording, waits), run with the skip and without it, each in a
// child process of its own, sees the same screen, module blocks, output ring
// and play state before every event, and records the same sound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "state/shared.h"
#include "audio/internal.h"  // the output ring, whose buffers the digest reads
#include "state/model.h"
#include "patch/patch.h"
#include "platform/core/frontend.h"
#include "tests/fuzz/harness.h"
#include "tests/support/process.h"

namespace {

// Both children take the same seed and event count, so digest i describes the same moment in each
// run and the lists can be compared by index.
constexpr uint64_t kSeed = 20261224;
constexpr uint64_t kEvents = 3000;
constexpr size_t kMicSamples = 22050 * 3;
// The sessions run one after the other, so two at the limit take 2 * 140 = 280 s.
constexpr int kSessionSeconds = 140;  // both within the test's 300 s

// Filled by Digest inside a child process, so it reaches the parent only through the file that
// RunSession writes.
std::vector<uint64_t> g_digests;

// Folds whole 8-byte words into h, then the bytes left over: 20 bytes are taken as two words and
// four single bytes. The order of calls matters, since each step works on the result of the one
// before.
void Mix(uint64_t& h, const void* data, size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i + 8 <= bytes; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    h = (h ^ word) * 0x100000001b3ull;
    // A multiplication carries differences only towards the high bits; the shift brings them back
    // down to the low ones.
    h ^= h >> 29;
  }
  for (size_t i = bytes - bytes % 8; i < bytes; i++) h = (h ^ p[i]) * 0x100000001b3ull;
}

void Digest() {
  uint64_t h = 14695981039346656037ull;
  Mix(h, ComposeScreen(), sizeof(uint32_t) * kScreenWidth * kScreenHeight);
  for (int32_t i = 0; i < g_moduleCount; i++) Mix(h, g_modules[i].samples, g_blockBytes);
  for (int32_t i = 0; i < g_outCount; i++) Mix(h, g_outData[i], g_outBytes);
  // A copy of one byte fixes what gets hashed, whatever type g_playing has.
  const uint8_t playing = g_playing;
  Mix(h, &playing, 1);
  g_digests.push_back(h);
}

// An unset or empty TMPDIR falls back to /tmp. The process id keeps test runs that overlap from
// sharing files, and RunInChild makes the names before the child starts, so both sides use the
// same ones.
std::string Temp(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/zv_skip_" + std::to_string(::getpid()) + "_" + name;
}

// A file that cannot be opened reads as an empty string, which RunInChild turns into a run with
// zero events.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The child: one session, then its digests and its skip count to `out`.
[[noreturn]] void RunSession(bool skip, const std::string& mic, const std::string& record,
                             const std::string& out) {
  // Set before the session starts, and only in this child's memory, so neither the parent nor the
  // other session sees the change.
  g_skipUnchangedEvaluation = skip;
  PrepareFuzzProcess(mic, record);
  SetEventObserver(Digest);
  SetSessionKeepsModules(true);
  SeededSource source(kSeed);
  const uint64_t events = RunFuzzSession(&source, kEvents, false);
  std::FILE* f = std::fopen(out.c_str(), "wb");
  const uint64_t head[2] = {events, g_skippedEvaluations};
  const bool written =
      f && std::fwrite(head, sizeof head, 1, f) == 1 &&
      std::fwrite(g_digests.data(), sizeof(uint64_t), g_digests.size(), f) == g_digests.size();
  // The close has to come before _Exit, which runs no destructors or exit handlers and need not
  // flush open streams.
  if (f) std::fclose(f);
  std::_Exit(written ? 0 : 1);
}

struct Session {
  uint64_t events = 0, skipped = 0;
  std::vector<uint64_t> digests;
  std::string recording;
};

Session RunInChild(bool skip, const std::string& mic) {
  const std::string tag = skip ? "skip" : "full";
  const std::string record = Temp(tag + ".wav"), out = Temp(tag + ".digests");
  // Text still buffered here would be copied into the child and could come out twice.
  std::fflush(nullptr);
  ChildProcess child([&]() -> int { RunSession(skip, mic, record, out); },
                     ChildProcess::Options{.capture = false});
  Session run;
  EXPECT_EQ(child.Wait(kSessionSeconds), 0) << tag << " session failed";
  const std::string data = Slurp(out);
  // The file holds two 8-byte counts and then the digests: 3000 digests make 16 + 24000 bytes.
  // Anything shorter than the counts leaves the run at its zero defaults.
  if (data.size() >= 2 * sizeof(uint64_t)) {
    std::memcpy(&run.events, data.data(), sizeof(uint64_t));
    std::memcpy(&run.skipped, data.data() + sizeof(uint64_t), sizeof(uint64_t));
    run.digests.resize((data.size() - 2 * sizeof(uint64_t)) / sizeof(uint64_t));
    std::memcpy(run.digests.data(), data.data() + 2 * sizeof(uint64_t),
                run.digests.size() * sizeof(uint64_t));
  }
  run.recording = Slurp(record);
  std::remove(record.c_str());
  std::remove(out.c_str());
  return run;
}

TEST(RandomSession, SkippedEvaluationsChangeNoPixelTraceOrSample) {
  const std::string mic = Temp("mic.wav");
  ASSERT_TRUE(WriteTestWav(mic, kMicSamples));
  // Initialised from left to right, so the skipping session has ended before the full one starts;
  // both read the same microphone file.
  const Session skipping = RunInChild(true, mic), full = RunInChild(false, mic);
  std::remove(mic.c_str());
  std::printf("events %llu, evaluations skipped %llu, recording %zu bytes\n",
              (unsigned long long)skipping.events, (unsigned long long)skipping.skipped,
              skipping.recording.size());
  // Without these counts, two sessions that broke off early at the same point could still compare
  // equal.
  EXPECT_EQ(skipping.events, kEvents);
  EXPECT_EQ(full.events, kEvents);
  EXPECT_GT(skipping.skipped, 100u) << "the session hardly exercised the skip";
  EXPECT_EQ(full.skipped, 0u);
  ASSERT_EQ(skipping.digests.size(), full.digests.size());
  for (size_t i = 0; i < full.digests.size(); i++)
    ASSERT_EQ(skipping.digests[i], full.digests[i])
        << "screen, blocks or output differ before event " << i + 1;
  EXPECT_GT(full.recording.size(), 44u);
  // Compared inside EXPECT_TRUE so that a failure does not print two whole binary files.
  EXPECT_TRUE(skipping.recording == full.recording) << "the recordings differ";
}

}  // namespace
