// Single instance in the window front end, under a private X server: a second
// start on the same display hands over to the first and ends; headless runs
// are not affected.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "frontends/sdl/instance.h"
#include "tests/e2e/e2e.h"

extern char** environ;

namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kPollMs = 50;
constexpr int kDisplayFd = 3;

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

template <typename Ready>
bool PollUntil(Ready ready) {
  for (int waited = 0; waited < kStartTimeoutMs; waited += kPollMs) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  return false;
}

std::string WriteScript(const std::string& name, const std::string& text) {
  std::string path = TempPath(name);
  std::ofstream(path) << text;
  return path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts Xvfb on a free display, which it reports on a pipe once it accepts
// clients; returns the display name, empty when it did not start.
std::string StartXServer(pid_t* server) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], kDisplayFd);
  std::string fd = std::to_string(kDisplayFd);
  const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "480x640x24", "-nolisten",
                        "tcp", nullptr};
  int spawned = posix_spawnp(server, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string number;
  char c;
  while (spawned == 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  return number.empty() ? "" : ":" + number;
}

// Ends the server however the test ends.
struct XServer {
  pid_t pid = -1;
  ~XServer() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    Wait(pid);
  }
};

// Runs the window front end with a script, its standard output into a file.
pid_t StartWindowed(const std::string& script, const std::string& out) {
  return Spawn({"sh", "-c", std::string("exec \"$0\" --script \"$1\" > \"$2\""), ZELVATRO_EXE,
                script, out});
}

TEST(SingleInstance, SecondWindowedStartHandsOverAndEnds) {
  if (system("command -v Xvfb > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
  XServer server;
  std::string name = StartXServer(&server.pid);
  ASSERT_FALSE(name.empty()) << "Xvfb did not start";
  setenv("DISPLAY", name.c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The X and D-Bus client libraries keep allocations to the end of the
  // process; the headless runs check the program's own memory.
  std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
  setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);

  std::string firstOut = TempPath("first.out");
  pid_t first = StartWindowed(WriteScript("first.zvs", "wait 3000\nstate -\n"), firstOut);
  ASSERT_TRUE(PollUntil([] { return AskInstanceRegistry(InstanceRegistryName(), "find"); }))
      << "the first program never claimed the display";

  std::string secondOut = TempPath("second.out");
  pid_t second = StartWindowed(WriteScript("second.zvs", "state -\n"), secondOut);
  EXPECT_EQ(Wait(second), 0);
  EXPECT_EQ(ReadFile(secondOut), "") << "the second program started its own window";

  // Headless runs are devices of their own, display or not.
  setenv("ASAN_OPTIONS", asan.c_str(), 1);
  RunResult headless = RunZelvatro("state -\n");
  EXPECT_EQ(headless.states.size(), 1u) << headless.err;

  EXPECT_EQ(Wait(first), 0);
  EXPECT_NE(ReadFile(firstOut).find("\"moduleCount\":6"), std::string::npos);
  unsetenv("DISPLAY");
}

}  // namespace
