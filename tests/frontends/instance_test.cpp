// The single-instance registry: the lock and socket in a private folder, the
// requests and their delivery on the GUI thread, and what other users and
// slow clients cannot do to it.
#include "frontends/common/instance.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/frontend.h"
#include "tests/support/process.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uid_t kNobody = 65534;

std::atomic<int> g_wakes{0}, g_raises{0};
std::vector<std::string> g_opened;
void CountWake() { ++g_wakes; }
void CountRaise() { ++g_raises; }
void RecordOpen(const char* path) { g_opened.push_back(path); }

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A private folder of its own per test, removed at the end.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/zv_instance_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir_ = folder;
    base_ = dir_ + "/zelvatro-:77";
    g_wakes = g_raises = 0;
    g_opened.clear();
    SetInstanceWakeHook(CountWake);
    SetRaiseHook(CountRaise);
    g_instanceOpenFile = RecordOpen;
  }
  void TearDown() override {
    StopInstanceRegistry();
    DeliverInstanceRequests();  // nothing left for the next test
    SetInstanceWakeHook(nullptr);
    SetRaiseHook(nullptr);
    g_instanceOpenFile = nullptr;
    std::filesystem::remove_all(dir_);
  }
  InstanceClaim Claim(const std::string& request = "raise") {
    std::string note;
    return ClaimOrAsk(base_, request, &note);
  }
  std::string dir_, base_;
};

// Runs body in a forked child; its exit code (128 + N after signal N).
int InChild(const std::function<int()>& body) {
  ChildProcess child(body, ChildProcess::Options{.capture = false});
  return child.Wait(30);
}

int Connect(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST_F(Registry, HolderAnswersRequestsAndTheGuiGetsThemOnce) {
  ASSERT_EQ(Claim(), InstanceClaim::Claimed);
  EXPECT_TRUE(AskInstanceRegistry(base_, "find"));
  EXPECT_EQ(g_wakes, 0);
  // A flood of raises and two files: one wake-up, one raise, the latest file.
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(AskInstanceRegistry(base_, "raise"));
  EXPECT_TRUE(AskInstanceRegistry(base_, OpenRequest("/tmp/first.zvp")));
  EXPECT_TRUE(AskInstanceRegistry(base_, OpenRequest("/tmp/a b\n%\\c.zvp")));
  EXPECT_EQ(g_wakes, 1);
  EXPECT_EQ(g_raises, 0);  // nothing runs on the listener's thread
  DeliverInstanceRequests();
  EXPECT_EQ(g_raises, 1);
  EXPECT_EQ(g_opened, std::vector<std::string>{"/tmp/a b\n%\\c.zvp"});
  DeliverInstanceRequests();
  EXPECT_EQ(g_raises, 1);
  // After delivery the next request wakes the GUI again; no hook ignores a file.
  g_instanceOpenFile = nullptr;
  EXPECT_TRUE(AskInstanceRegistry(base_, OpenRequest("/tmp/x.zvp")));
  EXPECT_EQ(g_wakes, 2);
  DeliverInstanceRequests();
  EXPECT_EQ(g_opened.size(), 1u);

  // Requests it does not know are not answered and do nothing.
  std::vector<std::string> unknown{"bogus",
                                   "open",
                                   "open ",
                                   "open relative.zvp",
                                   "open /a%00b",
                                   "open /a%2",
                                   "open /a%zz",
                                   "raise now",
                                   "open /" + std::string(20000, 'a')};
  for (const std::string& bad : unknown) EXPECT_FALSE(AskInstanceRegistry(base_, bad)) << bad.substr(0, 30);
  EXPECT_EQ(g_wakes, 2);
}

TEST_F(Registry, RequestsBeforeTheWindowAreDeliveredOnceItIsThere) {
  SetInstanceWakeHook(nullptr);
  ASSERT_EQ(Claim(), InstanceClaim::Claimed);
  EXPECT_TRUE(AskInstanceRegistry(base_, OpenRequest("/early.zvp")));
  SetInstanceWakeHook(CountWake);
  EXPECT_EQ(g_wakes, 1);
  DeliverInstanceRequests();
  EXPECT_EQ(g_opened, std::vector<std::string>{"/early.zvp"});
}

// The lock decides: a second process hands over while it is held, claims once
// it is free, also after a holder that was killed left its socket behind.
TEST_F(Registry, OneHolderAtATimeAndNoneAfterItEnds) {
  ASSERT_EQ(Claim(), InstanceClaim::Claimed);
  EXPECT_EQ(InChild([&] { return int(Claim()); }), int(InstanceClaim::HandedOver));
  StopInstanceRegistry();
  EXPECT_FALSE(std::filesystem::exists(base_ + ".socket"));
  EXPECT_FALSE(std::filesystem::exists(base_ + ".lock"));
  EXPECT_EQ(InChild([&] {
              if (Claim() != InstanceClaim::Claimed) return 1;
              kill(getpid(), SIGKILL);  // no stop: the socket file stays
              return 2;
            }),
            128 + SIGKILL);
  EXPECT_TRUE(std::filesystem::exists(base_ + ".socket"));
  EXPECT_FALSE(AskInstanceRegistry(base_, "find"));
  EXPECT_EQ(Claim(), InstanceClaim::Claimed);
  EXPECT_TRUE(AskInstanceRegistry(base_, "find"));
}

// Another user who got a socket under the name (as root could) and answers
// everything is not believed: the start goes on as a program of its own.
TEST_F(Registry, ASquatterOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // Takes the lock and the name, then listens as another user and says yes
  // to everyone, until it is killed at the end of the test.
  ChildProcess squatter(
      [&] {
        int lock = open((base_ + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
        flock(lock, LOCK_EX);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s.socket", base_.c_str());
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || setgid(kNobody) != 0 ||
            setuid(kNobody) != 0 || listen(fd, 8) != 0)
          return 1;
        if (write(ready[1], "y", 1) != 1) return 1;
        for (;;) {
          int client = accept(fd, nullptr, nullptr);
          if (send(client, "ok\n", 3, MSG_NOSIGNAL) != 3) {}
          close(client);
        }
      },
      ChildProcess::Options{.capture = false});
  close(ready[1]);
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  std::string note;
  EXPECT_EQ(ClaimOrAsk(base_, "raise", &note), InstanceClaim::Alone);
  EXPECT_NE(note.find("belongs to another user"), std::string::npos) << note;
  EXPECT_FALSE(AskInstanceRegistry(base_, "find"));
}

// A client of another user that reaches the socket (here through a folder
// opened up for the test) is dropped unanswered and raises nothing.
TEST_F(Registry, AClientOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  ASSERT_EQ(Claim(), InstanceClaim::Claimed);
  chmod(dir_.c_str(), 0755);
  chmod((base_ + ".socket").c_str(), 0777);
  EXPECT_EQ(InChild([&] {
              if (setgid(kNobody) != 0 || setuid(kNobody) != 0) return 3;
              return AskInstanceRegistry(base_, "raise") ? 1 : 0;
            }),
            0);
  EXPECT_EQ(g_wakes, 0);
}

// Clients that connect and send nothing, or half a line, hold up neither a
// genuine request nor the stop; a flood of them only drops the oldest.
TEST_F(Registry, SlowClientsHoldUpNothing) {
  ASSERT_EQ(Claim(), InstanceClaim::Claimed);
  std::vector<int> slow;
  for (int i = 0; i < 64; ++i) {
    int fd = Connect(base_ + ".socket");
    ASSERT_GE(fd, 0);
    if (i % 2 && send(fd, "rai", 3, MSG_NOSIGNAL) != 3) ADD_FAILURE();
    slow.push_back(fd);
  }
  Clock::time_point start = Clock::now();
  EXPECT_TRUE(AskInstanceRegistry(base_, "raise"));
  double askMs = MsSince(start);
  EXPECT_LT(askMs, 200);
  start = Clock::now();
  StopInstanceRegistry();
  double stopMs = MsSince(start);
  EXPECT_LT(stopMs, 200);
  std::printf("with %zu slow clients: a request answered in %.1f ms, the stop took %.1f ms\n", slow.size(),
              askMs, stopMs);
  for (int fd : slow) close(fd);
}

// What the program running on the display (a forked child) was asked to do,
// one line a request, written to a pipe as its GUI thread runs them.
int g_report = -1;
void ReportRaise() { (void)!write(g_report, "raise\n", 6); }
void ReportOpen(const char* path) {
  std::string line = std::string("open ") + path + "\n";
  (void)!write(g_report, line.data(), line.size());
}

std::string ReadReport(int fd, int lines) {
  std::string got;
  char c;
  while (lines > 0) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0 || read(fd, &c, 1) != 1) break;
    got += c;
    lines -= c == '\n';
  }
  return got;
}

// The front end's whole hand-over: a second start with a file (a relative
// name made absolute) has the running program raise and open it; one it
// cannot read, or one with work of its own to do, only raises it and exits 2.
TEST_F(Registry, SecondStartsHandOverFilesAndWork) {
  setenv("DISPLAY", ":91.0", 1);
  unsetenv("SDL_VIDEODRIVER");
  setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  int report[2], claimed[2];
  ASSERT_EQ(pipe(report), 0);
  ASSERT_EQ(pipe(claimed), 0);
  ChildProcess running(
      [&] {
        g_report = report[1];
        SetRaiseHook(ReportRaise);
        g_instanceOpenFile = ReportOpen;
        if (StartInstanceRegistry(false) != -1) return 1;
        (void)!write(claimed[1], "y", 1);
        for (int i = 0; i < 1000; ++i) {  // the GUI thread, for at most 5 s
          DeliverInstanceRequests();
          usleep(5000);
        }
        return 0;
      },
      ChildProcess::Options{.capture = false});
  close(report[1]);
  char byte;
  ASSERT_EQ(read(claimed[0], &byte, 1), 1);
  std::ofstream(dir_ + "/song.zvp") << "zelvatro-patch 1\n";
  char* before = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  struct Case {
    std::string file;
    bool work;
    int code;
    std::string said, done;
  } cases[] = {
      {"song.zvp", false, 0, "another Zelvatro runs on this display; " + dir_ + "/song.zvp was opened there",
       "raise\nopen " + dir_ + "/song.zvp\n"},
      {"missing.zvp", false, 2, "cannot open " + dir_ + "/missing.zvp there: No such file or directory",
       "raise\n"},
      {".", false, 2, "there: it is not a regular file", "raise\n"},
      {"song.zvp", true, 2, "so nothing was run or written", "raise\n"},
      {"", false, 0, "another Zelvatro runs on this display and was brought to the front\n", "raise\n"},
  };
  for (const Case& c : cases) {
    SetInstanceFileToOpen(c.file);
    testing::internal::CaptureStderr();
    int code = StartInstanceRegistry(c.work);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.code) << c.file;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(ReadReport(report[0], int(std::count(c.done.begin(), c.done.end(), '\n'))), c.done) << c.file;
  }
  ASSERT_EQ(chdir(before), 0);
  std::free(before);
  SetInstanceFileToOpen("");
  running.Signal(SIGKILL);
  running.Wait();
  close(report[0]);
  close(claimed[0]);
  close(claimed[1]);
  unsetenv("DISPLAY");
  unsetenv("XDG_RUNTIME_DIR");
}

TEST(InstanceDisplay, OneNameForEachWayOfWritingADisplay) {
  struct Case {
    const char* display;
    const char* name;
  } cases[] = {
      {":77", ":77"},
      {":77.0", ":77"},
      {"unix:77", ":77"},
      {"unix:77.1", ":77"},
      {":077", ":77"},
      {"host:3.0", "host:3"},
      {"/tmp/launch-x/org:0", "/tmp/launch-x/org:0"},
      {"", ""},
      {":x", ":x"},
      {"wayland-0", "wayland-0"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormaliseDisplay(c.display), c.name) << c.display;

  setenv("DISPLAY", ":77.0", 1);
  unsetenv("SDL_VIDEODRIVER");
  EXPECT_EQ(InstanceDisplay(), ":77");
  // SDL's dummy and offscreen video share no screen with anyone.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  EXPECT_EQ(InstanceDisplay(), "");
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  setenv("WAYLAND_DISPLAY", "wayland-1", 1);
  EXPECT_EQ(InstanceDisplay(), "wayland:wayland-1");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(InstanceDisplay(), "");
}

TEST(InstanceFolder, OnlyAFolderOfThisUserThatNobodyElseEnters) {
  char made[] = "/tmp/zv_folder_XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr);
  std::string root = made, why;
  EXPECT_TRUE(PrivateFolder(root, false, &why)) << why;  // mkdtemp makes it 0700
  std::string fresh = root + "/fresh";
  EXPECT_TRUE(PrivateFolder(fresh, true, &why)) << why;
  EXPECT_EQ(std::filesystem::status(fresh).permissions(), std::filesystem::perms::owner_all);

  std::string open = root + "/open";
  mkdir(open.c_str(), 0700);
  chmod(open.c_str(), 0777);
  EXPECT_FALSE(PrivateFolder(open, true, &why));
  EXPECT_EQ(why, "other users may enter it");
  std::string link = root + "/link";
  ASSERT_EQ(symlink(fresh.c_str(), link.c_str()), 0);
  EXPECT_FALSE(PrivateFolder(link, true, &why));  // a planted link to a folder
  EXPECT_TRUE(PrivateFolder(link, false, &why));  // $XDG_RUNTIME_DIR may be one
  if (geteuid() == 0) {
    std::string theirs = root + "/theirs";
    mkdir(theirs.c_str(), 0700);
    ASSERT_EQ(chown(theirs.c_str(), kNobody, kNobody), 0);
    EXPECT_FALSE(PrivateFolder(theirs, true, &why));
    EXPECT_EQ(why, "it belongs to another user");
  }

  // $XDG_RUNTIME_DIR when it is private, else the fallback, saying why.
  std::string folder, problem;
  setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
  ASSERT_TRUE(InstanceFolder(&folder, &problem)) << problem;
  EXPECT_EQ(folder, root);
  EXPECT_EQ(problem, "");
  setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
  if (InstanceFolder(&folder, &problem)) {
    EXPECT_EQ(folder, "/tmp/zelvatro-" + std::to_string(geteuid()));
  }
  EXPECT_NE(problem.find("$XDG_RUNTIME_DIR " + open + " is not private (other users may enter it)"),
            std::string::npos)
      << problem;

  // A display's name too long for a socket's 107 bytes: a hash of it.
  std::string deep = root + "/" + std::string(40, 'd'), display = std::string(50, 'h') + ":77";
  ASSERT_TRUE(PrivateFolder(deep, true, &why)) << why;
  setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
  std::string base = InstanceRegistryBase(display, &problem);
  EXPECT_EQ(base.rfind(deep + "/zelvatro-", 0), 0u) << base;
  EXPECT_LT((base + ".socket").size(), sizeof(sockaddr_un::sun_path));
  EXPECT_EQ(InstanceRegistryBase(display, &problem), base);
  EXPECT_NE(InstanceRegistryBase(display + "8", &problem), base);
  EXPECT_EQ(InstanceRegistryBase(":77", &problem), deep + "/zelvatro-:77");
  std::string note;
  EXPECT_EQ(ClaimOrAsk(base, "raise", &note), InstanceClaim::Claimed) << note;
  StopInstanceRegistry();
  unsetenv("XDG_RUNTIME_DIR");
  std::filesystem::remove_all(root);
}

}  // namespace
