// Faults in the middle of a session: a heap allocation failing at any point
// of a session that adds every kind, and the capture ring failing to take a
// buffer back. Each shows at most one "Unable to" box, then the program ends
// cleanly (exit code 0, nothing on standard error).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/testrun.h"

namespace {

// The toolbar, left to right: Delete, Microphone, Oscillator, Noise, Volume,
// Adder, Multiplier; one tap each on the adds, with Play and a capture period.
const char kAddEveryKind[] =
    "tap 98 307\ntap 122 307\ntap 146 307\ntap 170 307\ntap 194 307\ntap 218 307\n"
    "tap 218 36\nwait 1000\nstate -\nkey return\nstate -\nkey return\nstate -\n";

std::set<std::string> Boxes(const RunResult& run, int* count) {
  std::set<std::string> texts;
  *count = 0;
  const nlohmann::json* last = nullptr;
  for (const auto& s : run.states) {
    if (s["modal"].is_null() || (last && *last == s["modal"])) continue;
    texts.insert(s["modal"].value("text", ""));
    ++*count;
    last = &s["modal"];
  }
  return texts;
}

TEST(SessionFault, EveryAllocationFailingInTurn) {
  constexpr int kSessionAllocationsBound = 45;
  std::set<std::string> seen;
  for (int n = 1; n <= kSessionAllocationsBound; ++n) {
    RunResult run = RunZelvatro(kAddEveryKind, {"--fail-alloc", std::to_string(n)});
    ASSERT_EQ(run.exitCode, 0) << n << run.err;
    EXPECT_EQ(run.err, "") << n;
    int boxes = 0;
    for (const std::string& text : Boxes(run, &boxes)) {
      EXPECT_EQ(text.rfind("Unable to", 0), 0u) << n << ": " << text;
      seen.insert(text);
    }
    EXPECT_LE(boxes, 1) << n;
    if (boxes == 1) {
      EXPECT_LE(run.states.size(), 2u) << n << ": the program ran on after its box";
    }
  }
  for (const char* kind : {"Oscillator", "Adder", "Multiplier", "Noise", "Volume", "Microphone"})
    EXPECT_TRUE(seen.count(std::string("Unable to create ") + kind + " Buffer")) << kind;
}

TEST(SessionFault, CaptureBufferThatCannotBeQueuedAgain) {
  // The five capture buffers are queued when the Microphone is added; the
  // sixth add is the first buffer's return, after 16384 samples.
  RunResult run = RunZelvatro("tap 98 307\nstate -\nwait 1000\nstate -\nkey return\nstate -\n",
                              {"--wave-fault", "add-fails=5"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.states.size(), 2u) << "the program ran on after its box";
  EXPECT_TRUE(run.states[0]["modal"].is_null());
  EXPECT_EQ(run.states[1]["modal"]["text"], "Unable to return audio buffer");
  EXPECT_EQ(run.states[1]["modal"]["caption"], "Error");
}

}  // namespace
