// The tests' one way of starting processes (process.h).
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

// Starts a child by posix_spawnp or by fork, gathers its output on two reader threads and reaps it
// under a deadline. Both constructors open the pipes first and end in AfterStart, which starts the
// readers. Wait reaps the child, lets the readers finish and joins them. The output strings are
// shared under mutex_, while two atomics carry the stop request and the number of readers still
// running.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// Bounds how long a reader blocks before it looks at stopReading_ again.
constexpr int kReadPollMs = 50;
constexpr auto kReapPoll = std::chrono::milliseconds(5);

void CloseBoth(int fds[2]) {
  if (fds[0] >= 0) close(fds[0]);
  if (fds[1] >= 0) close(fds[1]);
  fds[0] = fds[1] = -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, Options options)
    : options_(std::move(options)) {
  // pid_ is still -1 here, so Started() is false and Wait returns -1 at once.
  if (!OpenPipes()) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (options_.capture) {
    // The copies made by dup2 stay open across exec, while the O_CLOEXEC originals close there.
    posix_spawn_file_actions_adddup2(&actions, outPipe_[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe_[1], 2);
  }
  if (options_.handOver >= 0)
    posix_spawn_file_actions_adddup2(&actions, options_.handOver, options_.handOverAs);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (options_.ownGroup) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child's own pid its group id, which is why kill(-pid_) reaches the whole
    // group.
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // posix_spawnp returns the error number instead of setting errno, so the message below is built
  // from spawned.
  int spawned =
      argv.empty() ? EINVAL : posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) pid_ = -1;
  AfterStart("cannot start " + (argv.empty() ? std::string("nothing") : argv[0]) + ": " +
             std::strerror(spawned));
}

ChildProcess::ChildProcess(const std::function<int()>& body, Options options) : options_(std::move(options)) {
  if (!OpenPipes()) return;
  pid_ = fork();
  if (pid_ == 0) {
    if (options_.ownGroup) setpgid(0, 0);
    int nothing = open("/dev/null", O_RDONLY);
    if (nothing >= 0) dup2(nothing, 0);
    if (options_.capture) {
      dup2(outPipe_[1], 1);
      dup2(errPipe_[1], 2);
    }
    if (options_.handOver >= 0) dup2(options_.handOver, options_.handOverAs);
    // _exit keeps the copy from running the test's atexit handlers and static destructors or
    // flushing stdio buffers it inherited.
    _exit(body());
  }
  AfterStart(std::string("fork: ") + std::strerror(errno));
}

bool ChildProcess::OpenPipes() {
  // If only the second pipe2 fails, the first pipe is open and CloseBoth releases it; descriptors
  // still at -1 are skipped.
  if (!options_.capture || (pipe2(outPipe_, O_CLOEXEC) == 0 && pipe2(errPipe_, O_CLOEXEC) == 0)) return true;
  startError_ = std::string("pipe: ") + std::strerror(errno);
  CloseBoth(outPipe_);
  CloseBoth(errPipe_);
  return false;
}

// The parent's side once the child is (or is not) running: the write ends
// go, the readers start.
void ChildProcess::AfterStart(const std::string& failure) {
  if (!Started()) {
    startError_ = failure;
    CloseBoth(outPipe_);
    CloseBoth(errPipe_);
    return;
  }
  if (!options_.capture) return;
  // While the parent held a write end, the readers would never see end of file.
  close(outPipe_[1]);
  close(errPipe_[1]);
  StartReaders(outPipe_[0], errPipe_[0]);
}

ChildProcess::~ChildProcess() {
  if (Started() && !reaped_) kill(options_.ownGroup ? -pid_ : pid_, options_.stopSignal);
  Wait(10);  // killed outright when it does not end by then
  stopReading_ = true;
  if (outReader_.joinable()) outReader_.join();
  if (errReader_.joinable()) errReader_.join();
}

void ChildProcess::StartReaders(int outFd, int errFd) {
  // Set before the threads start, since each one counts itself off when it ends.
  readersLeft_ = 2;
  outReader_ = std::thread([this, outFd] { Reader(outFd, &out_, options_.onOut); });
  errReader_ = std::thread([this, errFd] { Reader(errFd, &err_, options_.onErr); });
}

// Reads to the end of the pipe, or until told to stop (a grandchild that
// keeps the pipe open must not hold the test up past its deadline).
void ChildProcess::Reader(int fd, std::string* into, const Sink& sink) {
  char buffer[4096];
  while (!stopReading_) {
    pollfd p = {fd, POLLIN, 0};
    int ready = poll(&p, 1, kReadPollMs);
    if (ready < 0 && errno != EINTR) break;
    // A timeout or an interrupted poll goes back to the loop's test of stopReading_.
    if (ready <= 0) continue;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      into->append(buffer, size_t(n));
    }
    // Called without the lock, so a sink may itself call Out() or Err().
    if (sink) sink(buffer, size_t(n));
  }
  close(fd);
  readersLeft_--;
}

void ChildProcess::Signal(int signal, bool group) {
  // Once reaped, the pid may belong to another process, so nothing is sent.
  if (!Started() || reaped_) return;
  kill(group && options_.ownGroup ? -pid_ : pid_, signal);
}

void ChildProcess::Kill() { kill(options_.ownGroup ? -pid_ : pid_, SIGKILL); }

int ChildProcess::Wait(int seconds) {
  if (!Started()) return -1;
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  if (!reaped_) {
    int status = 0;
    rusage usage{};
    for (;;) {
      // WNOHANG lets the loop check the deadline between polls; wait4 also yields the CPU times
      // used below.
      pid_t done = wait4(pid_, &status, WNOHANG, &usage);
      if (done == pid_ || (done < 0 && errno != EINTR)) break;
      if (Clock::now() >= deadline) {
        Kill();
        timedOut_ = true;
        // This wait may block, because SIGKILL cannot be caught or ignored.
        wait4(pid_, &status, 0, &usage);
        break;
      }
      std::this_thread::sleep_for(kReapPoll);
    }
    reaped_ = true;
    exited_ = WIFEXITED(status);
    // The timeout is tested first, as the SIGKILL would otherwise read as 137 (128 + 9); a child
    // ended by SIGTERM gives 143.
    code_ = timedOut_             ? -1
            : exited_             ? WEXITSTATUS(status)
            : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                  : -1;
    cpuSeconds_ = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  // The last of the output; what a grandchild still holds open is given up
  // at the deadline.
  while (readersLeft_ > 0 && Clock::now() < deadline) std::this_thread::sleep_for(kReapPoll);
  // The child is reaped by now, but its group id lasts while a grandchild is in it, so the group
  // can still be killed.
  if (readersLeft_ > 0) {
    if (options_.ownGroup) kill(-pid_, SIGKILL);
    stopReading_ = true;
  }
  // Joined threads are no longer joinable, so a later call skips this and returns the stored code.
  if (outReader_.joinable()) outReader_.join();
  if (errReader_.joinable()) errReader_.join();
  return code_;
}

std::string ChildProcess::Out() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return out_;
}

std::string ChildProcess::Err() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return err_;
}

int RunQuietly(const std::vector<std::string>& argv, int seconds) {
  ChildProcess child(argv);
  return child.Wait(seconds);
}

bool HaveTool(const std::string& tool) {
  if (tool.find('/') != std::string::npos) return access(tool.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  // With <=, an empty last entry still counts: "/bin:" has size 5, so start 5 gives the current
  // directory and start 6 ends the loop.
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    std::string file = (dir.empty() ? "." : dir) + "/" + tool;
    struct stat info;
    // Directories can pass the X_OK test too, hence the check for a regular file.
    if (stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(file.c_str(), X_OK) == 0)
      return true;
    start = end + 1;
  }
  return false;
}
