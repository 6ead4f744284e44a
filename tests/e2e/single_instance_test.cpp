// Single instance in the window front end, under a private X server: a second
// start on the same display hands over to the first and ends; headless runs
// are not affected.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frontends/common/instance.h"
#include "tests/e2e/e2e.h"
#include "tests/support/process.h"

namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kPollMs = 50;
constexpr int kDisplayFd = 3;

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
// clients; the display name, empty when it did not start. The server ends
// with server, however the test ends.
std::string StartXServer(std::unique_ptr<ChildProcess>* server) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  *server = std::make_unique<ChildProcess>(
      std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(kDisplayFd), "-screen", "0", "480x640x24",
                               "-nolisten", "tcp"},
      ChildProcess::Options{
          .capture = false, .handOver = fds[1], .handOverAs = kDisplayFd, .stopSignal = SIGTERM});
  close(fds[1]);
  std::string number;
  char c;
  while ((*server)->Started() && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  return number.empty() ? "" : ":" + number;
}

// Runs the window front end with a script, its standard output into a file.
std::unique_ptr<ChildProcess> StartWindowed(const std::string& script, const std::string& out) {
  return std::make_unique<ChildProcess>(
      std::vector<std::string>{"sh", "-c", "exec \"$0\" --script \"$1\" > \"$2\"", ZELVATRO_EXE, script, out},
      ChildProcess::Options{.capture = false});
}

// Connections that send nothing, as a stuck or hostile client of this user would.
std::vector<int> SlowClients(const std::string& socketPath, int count) {
  std::vector<int> fds;
  for (int i = 0; i < count; ++i) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", socketPath.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
      fds.push_back(fd);
    else
      close(fd);
  }
  return fds;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A second start on the same display, however it is written, brings the
// first to the front and ends before it opens anything: with a script and a
// recording it says that nothing was done (exit 2) and leaves the recording's
// file as it was; with a patch file the first opens it. Slow clients on the
// socket delay neither it nor the first program's exit.
TEST(SingleInstance, SecondStartHandsOverWithoutTouchingItsOutputs) {
  if (!HaveTool("Xvfb")) GTEST_SKIP() << "no Xvfb";
  char runtime[] = "/tmp/zv_runtime_XXXXXX";
  ASSERT_NE(mkdtemp(runtime), nullptr);
  setenv("XDG_RUNTIME_DIR", runtime, 1);
  std::unique_ptr<ChildProcess> server;
  std::string name = StartXServer(&server);
  ASSERT_FALSE(name.empty()) << "Xvfb did not start";
  setenv("DISPLAY", name.c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("SDL_VIDEODRIVER");
  // The X and D-Bus client libraries keep allocations to the end of the
  // process; the headless runs check the program's own memory.
  std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
  setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);

  std::string problem, base = InstanceRegistryBase(NormaliseDisplay(name), &problem);
  ASSERT_FALSE(base.empty()) << problem;
  std::string firstOut = TempPath("first.out");
  std::unique_ptr<ChildProcess> first =
      StartWindowed(WriteScript("first.zvs", "wait 4000\nstate -\n"), firstOut);
  ASSERT_TRUE(PollUntil([&] { return AskInstanceRegistry(base, "find"); }))
      << "the first program never claimed the display";
  std::vector<int> slow = SlowClients(base + ".socket", 16);

  std::string precious = TempPath("precious.wav");
  std::ofstream(precious) << "precious";
  setenv("DISPLAY", (name + ".0").c_str(), 1);
  auto start = std::chrono::steady_clock::now();
  RunResult second =
      RunProcess(ZELVATRO_EXE, {"--script", WriteScript("second.zvs", "state -\n"), "--record", precious});
  double secondSeconds = SecondsSince(start);
  EXPECT_EQ(second.exitCode, 2);
  EXPECT_EQ(second.out, "") << "the second program ran its script";
  EXPECT_NE(second.err.find("another Zelvatro runs on this display and was brought to the front"),
            std::string::npos)
      << second.err;
  EXPECT_NE(second.err.find("nothing was run or written"), std::string::npos) << second.err;
  EXPECT_EQ(ReadFile(precious), "precious");
  std::string folder = precious.substr(0, precious.rfind('/')),
              stem = precious.substr(folder.size() + 1) + ".";
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    EXPECT_NE(entry.path().filename().string().rfind(stem, 0), 0u) << "left beside it: " << entry.path();

  setenv("DISPLAY", ("unix" + name).c_str(), 1);
  start = std::chrono::steady_clock::now();
  RunResult plain = RunProcess(ZELVATRO_EXE, {});
  double plainSeconds = SecondsSince(start);
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_EQ(plain.err, "zelvatro: another Zelvatro runs on this display and was brought to the front\n");
  EXPECT_LT(secondSeconds, 1.0);
  EXPECT_LT(plainSeconds, 1.0);

  // A patch file goes to the running program, which opens it (its last
  // state below has the file's seventh module); one that cannot be read stays.
  std::string song = TempPath("song.zvp");
  std::ofstream(song) << "zelvatro-patch 1\n"
                         "module 0 Speaker x=220 y=100 zoom=1\n"
                         "module 1 Oscillator x=40 y=60 frequency=4 phase=0 waveform=sine\n"
                         "module 2 Oscillator x=40 y=140 frequency=600 phase=0 waveform=sine\n"
                         "module 3 Multiplier x=150 y=100\n"
                         "module 4 Volume x=100 y=60 level=50\n"
                         "module 5 Volume x=100 y=140 level=50\n"
                         "module 6 Noise x=180 y=30\n"
                         "link 3 0 0\nlink 4 3 0\nlink 5 3 1\nlink 1 4 0\nlink 2 5 0\n";
  RunResult missing = RunProcess(ZELVATRO_EXE, {song + ".missing"});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("cannot open " + song + ".missing there: No such file or directory"),
            std::string::npos)
      << missing.err;
  RunResult opened = RunProcess(ZELVATRO_EXE, {song});
  EXPECT_EQ(opened.exitCode, 0);
  EXPECT_EQ(opened.err, "zelvatro: another Zelvatro runs on this display; " + song +
                            " was opened there and it was brought to the front\n");

  // Headless runs are devices of their own, display or not.
  setenv("ASAN_OPTIONS", asan.c_str(), 1);
  RunResult headless = RunZelvatro("state -\n");
  EXPECT_EQ(headless.states.size(), 1u) << headless.err;

  // The first program ends with its script, the slow clients still connected.
  ASSERT_TRUE(PollUntil([&] { return ReadFile(firstOut).find("moduleCount") != std::string::npos; }));
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(first->Wait(), 0);
  double exitSeconds = SecondsSince(start);
  EXPECT_LT(exitSeconds, 2.0);  // it waited 2 s for each slow client before
  EXPECT_NE(ReadFile(firstOut).find("\"moduleCount\":7"), std::string::npos) << ReadFile(firstOut);
  EXPECT_FALSE(std::filesystem::exists(base + ".socket"));
  std::printf(
      "second start with a script: %.3f s, plain second start: %.3f s, first program's exit with %zu "
      "slow clients: %.3f s\n",
      secondSeconds, plainSeconds, slow.size(), exitSeconds);
  for (int fd : slow) close(fd);
  unsetenv("DISPLAY");
  unsetenv("XDG_RUNTIME_DIR");
  std::filesystem::remove_all(runtime);
}

}  // namespace
