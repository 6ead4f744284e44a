// Starting other processes from tests, one way for every test: a program (or
// a forked copy of the test running a function), its standard input
// /dev/null, its standard output and error read as they come by threads of
// their own (or left on the test's), optionally in a process group of its own
// so that a kill takes everything it started. Whatever way the test ends, the
// child is killed by its pid and reaped, and its readers end.
//
//   ChildProcess server({"Xvfb", "-displayfd", "3"}, {.handOver = fds[1], .handOverAs = 3});
//   ChildProcess run({ZELVATRO_EXE, "--help"});
//   EXPECT_EQ(run.Wait(10), 0);  EXPECT_NE(run.Out().find("Usage"), std::string::npos);
#pragma once
#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ChildProcess {
 public:
  // Called on a reader thread with each piece of standard output or error as it is read.
  using Sink = std::function<void(const char* data, size_t size)>;
  struct Options {
    bool capture = true;    // read standard output and error; false: the test's own
    bool ownGroup = false;  // a process group of its own, killed as a whole
    int handOver = -1;      // this descriptor of the test becomes handOverAs in the child
    int handOverAs = -1;
    // What ends it when the test no longer waits for it (then SIGKILL after
    // 10 s): SIGTERM lets a server remove its own files.
    int stopSignal = SIGKILL;
    Sink onOut = nullptr, onErr = nullptr;
  };

  // Runs argv; argv[0] is looked up in PATH unless it names a file.
  explicit ChildProcess(const std::vector<std::string>& argv, Options options);
  explicit ChildProcess(const std::vector<std::string>& argv) : ChildProcess(argv, Options{}) {}
  // Runs body in a forked copy of this process, which ends with body's result.
  explicit ChildProcess(const std::function<int()>& body, Options options);
  explicit ChildProcess(const std::function<int()>& body) : ChildProcess(body, Options{}) {}
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  const std::string& StartError() const { return startError_; }
  // Sends signal to the child (its group with ownGroup) while it has not been reaped.
  void Signal(int signal, bool group = false);
  // Waits at most seconds for the end and the last of its output: the exit
  // code, 128 + N after signal N, -1 when it did not start or had to be
  // killed at the deadline (TimedOut then says so). Later calls repeat it.
  int Wait(int seconds = 120);
  bool TimedOut() const { return timedOut_; }
  bool Signalled() const { return code_ > 128 && !exited_; }
  double CpuSeconds() const { return cpuSeconds_; }
  std::string Out() const;
  std::string Err() const;

 private:
  bool OpenPipes();
  void AfterStart(const std::string& failure);
  void Reader(int fd, std::string* into, const Sink& sink);
  void StartReaders(int outFd, int errFd);
  void Kill();

  Options options_;
  int outPipe_[2] = {-1, -1}, errPipe_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool reaped_ = false, exited_ = false, timedOut_ = false;
  int code_ = -1;
  double cpuSeconds_ = 0;
  std::string startError_;
  mutable std::mutex mutex_;
  std::string out_, err_;
  std::atomic<bool> stopReading_{false};
  std::atomic<int> readersLeft_{0};
  std::thread outReader_, errReader_;
};

// Runs argv to its end, its output discarded: the exit code as Wait gives it.
int RunQuietly(const std::vector<std::string>& argv, int seconds = 60);
// Whether tool names a program on PATH.
bool HaveTool(const std::string& tool);
