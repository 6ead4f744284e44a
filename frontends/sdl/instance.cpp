#include "frontends/sdl/instance.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/core/frontend.h"

namespace {

constexpr char kNamePrefix[] = "zelvatro-instance-";
constexpr int kRequestBytes = 16;
constexpr int kAnswerTimeoutMs = 2000;  // a holder stuck in a modal loop still answers from its thread
constexpr char kAnswer[] = "ok\n";
// What FindWindow reports for the other program's window: even, like every
// handle, and far above the handles this process hands out.
const Window kRemoteWindow = reinterpret_cast<Window>(uintptr_t(0x7FFFFFF0));

int g_listenFd = -1;
std::thread g_listener;
void (*g_onRaise)() = nullptr;
std::string g_holderName;  // set while another process holds the registry

socklen_t MakeAddress(const std::string& name, sockaddr_un* address) {
  std::memset(address, 0, sizeof(*address));
  address->sun_family = AF_UNIX;
  // Abstract namespace: a leading zero byte, no file, gone when the holder ends.
  size_t length = name.size();
  if (length > sizeof(address->sun_path) - 1) length = sizeof(address->sun_path) - 1;
  std::memcpy(address->sun_path + 1, name.data(), length);
  return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);
}

void SetTimeouts(int fd, int ms) {
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

// Reads one short request line; empty when the peer sent nothing usable.
std::string ReadLine(int fd) {
  char buffer[kRequestBytes];
  size_t used = 0;
  while (used < sizeof(buffer)) {
    ssize_t n = recv(fd, buffer + used, sizeof(buffer) - used, 0);
    if (n <= 0) return {};
    used += size_t(n);
    if (std::memchr(buffer, '\n', used)) break;
  }
  const char* end = static_cast<const char*>(std::memchr(buffer, '\n', used));
  if (!end) return {};
  return std::string(buffer, size_t(end - buffer));
}

void Serve(int client) {
  SetTimeouts(client, kAnswerTimeoutMs);
  std::string request = ReadLine(client);
  if (request == "raise" && g_onRaise) g_onRaise();
  if (request == "raise" || request == "find") send(client, kAnswer, sizeof(kAnswer) - 1, MSG_NOSIGNAL);
  close(client);
}

// Blocks in accept; StopInstanceRegistry's shutdown ends it.
void Listen(int fd) {
  for (;;) {
    int client = accept(fd, nullptr, nullptr);
    if (client >= 0) {
      Serve(client);
      continue;
    }
    if (errno != EINTR && errno != ECONNABORTED) return;
  }
}

Window FindRunningProgram(const char16_t*, const char16_t*) {
  return AskInstanceRegistry(g_holderName, "find") ? kRemoteWindow : nullptr;
}

bool RaiseRunningProgram(Window window) {
  if (window != kRemoteWindow) return false;
  return AskInstanceRegistry(g_holderName, "raise");
}

}  // namespace

std::string InstanceRegistryName() {
  const char* display = std::getenv("DISPLAY");
  return kNamePrefix + std::to_string(getuid()) + "-" + (display ? display : "");
}

bool ClaimInstanceRegistry(const std::string& name, void (*onRaise)()) {
  if (g_listenFd >= 0) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address;
  socklen_t length = MakeAddress(name, &address);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return false;
  }
  g_listenFd = fd;
  g_onRaise = onRaise;
  g_listener = std::thread(Listen, fd);
  return true;
}

bool AskInstanceRegistry(const std::string& name, const char* request) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  SetTimeouts(fd, kAnswerTimeoutMs);
  sockaddr_un address;
  socklen_t length = MakeAddress(name, &address);
  std::string line = std::string(request) + "\n";
  bool answered = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                  send(fd, line.data(), line.size(), MSG_NOSIGNAL) == ssize_t(line.size());
  char reply[sizeof(kAnswer)] = {};
  answered = answered && recv(fd, reply, sizeof(kAnswer) - 1, MSG_WAITALL) == ssize_t(sizeof(kAnswer) - 1) &&
             std::strcmp(reply, kAnswer) == 0;
  close(fd);
  return answered;
}

void StopInstanceRegistry() {
  if (g_listenFd < 0) return;
  shutdown(g_listenFd, SHUT_RDWR);
  if (g_listener.joinable()) g_listener.join();
  close(g_listenFd);
  g_listenFd = -1;
  g_onRaise = nullptr;
}

void StartInstanceRegistry() {
  std::string name = InstanceRegistryName();
  if (ClaimInstanceRegistry(name, RaiseMainWindow)) {
    // Registered after the listener thread exists, so it runs before that thread's destructor.
    std::atexit(StopInstanceRegistry);
    return;
  }
  g_holderName = name;
  SetRemoteWindowHooks(FindRunningProgram, RaiseRunningProgram);
}
