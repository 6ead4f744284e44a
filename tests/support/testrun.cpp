// Subprocess runs for end-to-end tests.
#include "tests/support/testrun.h"
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

std::atomic<int> g_counter{0};

void ReadAvailable(int fd, std::string* into, bool* open) {
  char buffer[4096];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) into->append(buffer, size_t(n));
  else if (n == 0 || (errno != EINTR && errno != EAGAIN)) *open = false;
}

void CollectStates(RunResult* r) {
  std::istringstream lines(r->out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != '{') continue;
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_discarded() && j.is_object()) r->states.push_back(std::move(j));
  }
}

}  // namespace

std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("TEST_TMPDIR");
  std::string base = dir && *dir ? dir : "/tmp";
  return base + "/zv_" + std::to_string(getpid()) + "_" + std::to_string(g_counter++) + "_" + name;
}

RunResult RunProcess(const std::string& executable, const std::vector<std::string>& args,
                     int timeLimitSeconds) {
  RunResult r{-1, "", "", {}, 0};
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0) return r;
  if (pipe(errPipe) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return r;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  std::vector<char*> argv{const_cast<char*>(executable.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawned != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    r.err = "cannot start " + executable + ": " + std::strerror(spawned);
    return r;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimitSeconds);
  bool outOpen = true, errOpen = true, killed = false;
  while (outOpen || errOpen) {
    pollfd fds[2] = {{outOpen ? outPipe[0] : -1, POLLIN, 0}, {errOpen ? errPipe[0] : -1, POLLIN, 0}};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    if (poll(fds, 2, int(left.count())) < 0 && errno != EINTR) break;
    if (fds[0].revents) ReadAvailable(outPipe[0], &r.out, &outOpen);
    if (fds[1].revents) ReadAvailable(errPipe[0], &r.err, &errOpen);
  }
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  r.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (killed) r.err += "\n[killed after " + std::to_string(timeLimitSeconds) + " s]";
  else if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  CollectStates(&r);
  return r;
}

RunResult RunFrontEndProgram(const std::string& executable, const std::string& script,
                             const std::vector<std::string>& extraArgs, int timeLimitSeconds) {
  std::string path = TempPath("script.zvs");
  {
    std::ofstream file(path);
    file << script;
  }
  std::vector<std::string> args{"--headless", "--script", path};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  RunResult r = RunProcess(executable, args, timeLimitSeconds);
  std::remove(path.c_str());
  return r;
}

RunResult RunZelvatro(const std::string& script, const std::vector<std::string>& extraArgs) {
#ifdef ZELVATRO_EXE
  return RunFrontEndProgram(ZELVATRO_EXE, script, extraArgs);
#else
  (void)script;
  (void)extraArgs;
  return {-1, "", "zelvatro was not built", {}, 0};
#endif
}
