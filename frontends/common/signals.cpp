// The termination signals (see signals.h).
#include "frontends/common/signals.h"
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <thread>

namespace {

volatile sig_atomic_t g_terminate = 0;
volatile sig_atomic_t g_signalWriteFd = -1;

void OnTerminate(int) {
  g_terminate = 1;
  if (g_signalWriteFd >= 0) {
    char byte = 1;
    ssize_t written = write(g_signalWriteFd, &byte, 1);  // async-signal-safe
    (void)written;
  }
}

}  // namespace

void EndOnTerminationSignals() {
  struct sigaction action {};
  action.sa_handler = OnTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a blocked read of the script returns
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool TerminationRequested() { return g_terminate != 0; }

void WakeOnTerminationSignals(void (*wake)()) {
  int fds[2];
  if (g_signalWriteFd >= 0 || pipe2(fds, O_CLOEXEC) != 0) return;
  // A signal handler may not call into SDL: this thread does, once.
  std::thread([wake, fd = fds[0]] {
    char byte;
    while (read(fd, &byte, 1) < 0 && errno == EINTR) {}
    wake();
  }).detach();
  g_signalWriteFd = fds[1];
}
