// The tests' process helper: what every end-to-end test leans on when a run
// hangs or a child leaves something running.
#include "tests/support/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A killed grandchild is gone once its new parent has reaped it.
bool GroupEnds(pid_t group) {
  for (int i = 0; i < 300; i++) {
    if (kill(-group, 0) == -1 && errno == ESRCH) return true;
    usleep(10000);
  }
  return false;
}

TEST(ChildProcess, ExitCodesOutputAndSignals) {
  ChildProcess run({"sh", "-c", "echo out; echo err >&2; exit 3"});
  EXPECT_EQ(run.Wait(10), 3);
  EXPECT_EQ(run.Out(), "out\n");
  EXPECT_EQ(run.Err(), "err\n");
  ChildProcess forked([] { return 7; });
  EXPECT_EQ(forked.Wait(10), 7);
  ChildProcess killed({"sleep", "30"});
  killed.Signal(SIGTERM);
  EXPECT_EQ(killed.Wait(10), 128 + SIGTERM);
  EXPECT_TRUE(killed.Signalled());
  ChildProcess missing({"/nonexistent/program"});
  EXPECT_FALSE(missing.Started());
  EXPECT_NE(missing.StartError().find("No such file"), std::string::npos) << missing.StartError();
  EXPECT_EQ(missing.Wait(10), -1);
  EXPECT_TRUE(HaveTool("sh"));
  EXPECT_FALSE(HaveTool("no-such-tool-here"));
}

// A hung child is killed at the deadline with all it started, and a
// grandchild that keeps the pipe open does not hold the test past it.
TEST(ChildProcess, DeadlineKillsTheGroupAndGivesUpThePipes) {
  const auto start = std::chrono::steady_clock::now();
  ChildProcess hung({"sh", "-c", "sleep 30 & sleep 30"}, ChildProcess::Options{.ownGroup = true});
  ASSERT_TRUE(hung.Started());
  EXPECT_EQ(hung.Wait(1), -1);
  EXPECT_TRUE(hung.TimedOut());
  EXPECT_LT(SecondsSince(start), 3.0);
  EXPECT_TRUE(GroupEnds(hung.Pid())) << "the group outlived the deadline";

  const auto again = std::chrono::steady_clock::now();
  // The grandchild holds standard output; given up, it goes with its group.
  ChildProcess leaver({"sh", "-c", "sleep 30 & exit 0"}, ChildProcess::Options{.ownGroup = true});
  EXPECT_EQ(leaver.Wait(1), 0);
  EXPECT_LT(SecondsSince(again), 3.0);
  EXPECT_TRUE(GroupEnds(leaver.Pid()));
}

}  // namespace
