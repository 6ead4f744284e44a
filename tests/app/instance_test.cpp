// The single-instance socket: claiming a name, answering requests, and the
// name being free again once its holder stops.
#include "frontends/sdl/instance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>

namespace {

std::atomic<int> g_raises{0};
void CountRaise() { ++g_raises; }

std::string TestName(const char* what) {
  return "zelvatro-test-" + std::to_string(getpid()) + "-" + what;
}

TEST(InstanceRegistry, HolderAnswersFindAndRaisesOnRequest) {
  std::string name = TestName("answers");
  g_raises = 0;
  ASSERT_TRUE(ClaimInstanceRegistry(name, CountRaise));
  EXPECT_TRUE(AskInstanceRegistry(name, "find"));
  EXPECT_EQ(g_raises, 0);
  EXPECT_TRUE(AskInstanceRegistry(name, "raise"));
  EXPECT_EQ(g_raises, 1);  // the answer comes after the raise was handed on
  EXPECT_FALSE(AskInstanceRegistry(name, "bogus"));
  EXPECT_EQ(g_raises, 1);
  StopInstanceRegistry();
}

// A second program, forked before this one claims anything, that tries to
// claim the name once told to.
struct Claimer {
  pid_t pid;
  int go;
};

Claimer StartClaimer(const std::string& name) {
  int fds[2];
  if (pipe(fds) != 0) return {-1, -1};
  pid_t child = fork();
  if (child == 0) {
    char byte;
    close(fds[1]);
    if (read(fds[0], &byte, 1) != 1) _exit(2);
    _exit(ClaimInstanceRegistry(name, CountRaise) ? 1 : 0);
  }
  close(fds[0]);
  return {child, fds[1]};
}

// 1 when the second program could claim the name, 0 when it found it taken.
int FinishClaimer(Claimer c) {
  char byte = 1;
  if (write(c.go, &byte, 1) != 1) return -1;
  close(c.go);
  int status = 0;
  waitpid(c.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstanceRegistry, NameIsTakenWhileHeldAndFreeAfterStop) {
  std::string name = TestName("taken");
  EXPECT_FALSE(AskInstanceRegistry(name, "find"));  // nobody holds it yet
  Claimer whileHeld = StartClaimer(name);
  Claimer afterStop = StartClaimer(name);
  ASSERT_TRUE(ClaimInstanceRegistry(name, CountRaise));
  EXPECT_EQ(FinishClaimer(whileHeld), 0);
  StopInstanceRegistry();
  EXPECT_EQ(FinishClaimer(afterStop), 1);
  EXPECT_FALSE(AskInstanceRegistry(name, "find"));
  ASSERT_TRUE(ClaimInstanceRegistry(name, CountRaise));
  StopInstanceRegistry();
}

TEST(InstanceRegistry, NameFollowsUserAndDisplay) {
  setenv("DISPLAY", ":42", 1);
  std::string a = InstanceRegistryName();
  setenv("DISPLAY", ":43", 1);
  std::string b = InstanceRegistryName();
  EXPECT_NE(a, b);
  EXPECT_NE(a.find(std::to_string(getuid())), std::string::npos);
}

}  // namespace
