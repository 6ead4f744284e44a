// The single-instance registry (see instance.h): the lock, the listening
// socket and its thread, and the line protocol a second start speaks. Plain
// POSIX calls only, so every front end with a window can share it.
#include "frontends/common/instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/frontend.h"
#include "platform/core/output_file.h"

void (*g_instanceOpenFile)(const char* utf8Path) = nullptr;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr char kAnswer[] = "ok\n";
constexpr char kOpenPrefix[] = "open ";
// A second start gets its answer within milliseconds; this bounds a holder
// that is stopped or gone astray.
constexpr milliseconds kAskTimeout{2000};
// The window between a holder taking the lock and listening, or between its
// socket going and its lock being released.
constexpr milliseconds kRetryStep{10};
// A client has this long to send its line; then it is dropped.
constexpr milliseconds kClientTimeout{1000};
constexpr size_t kMaxClients = 8;           // past this the oldest is dropped
constexpr size_t kMaxLine = 3 * 4096 + 16;  // "open " and a PATH_MAX path, every byte escaped

int g_lockFd = -1;
int g_listenFd = -1;
int g_stopFd = -1;
std::thread g_listener;
std::string g_lockPath, g_socketPath;
std::string g_fileToOpen;

// What arrived for the GUI thread; waiting is true from the first request
// until the GUI takes them, so a flood wakes it once.
std::mutex g_slotMutex;
bool g_raisePending = false;
std::string g_openPending;
bool g_waiting = false;
std::atomic<void (*)()> g_wake{nullptr};

bool SameUser(int fd) {
  ucred peer{};
  socklen_t length = sizeof(peer);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == geteuid();
}

bool MakeAddress(const std::string& path, sockaddr_un* address, socklen_t* length) {
  std::memset(address, 0, sizeof(*address));
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof(address->sun_path)) return false;
  std::memcpy(address->sun_path, path.data(), path.size());
  *length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return true;
}

int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : int(left);
}

// Bytes a line or a file name cannot hold as they are: %XX.
std::string Encode(const std::string& text, bool keepColon) {
  std::string out;
  for (unsigned char c : text) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                 c == '-' || c == '_' || c == '/' || (keepColon && c == ':') || c >= 0x80;
    if (plain) {
      out += char(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof(escaped), "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

bool Decode(const std::string& text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out->push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
      return false;
    char value = char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
    if (value == 0) return false;  // no path holds one
    out->push_back(value);
    i += 2;
  }
  return true;
}

// --- The listener -------------------------------------------------------------

void Post(bool raise, const std::string& path) {
  bool wake;
  {
    std::lock_guard<std::mutex> lock(g_slotMutex);
    g_raisePending = g_raisePending || raise;
    if (!path.empty()) g_openPending = path;  // the latest file wins
    wake = !g_waiting;
    g_waiting = true;
  }
  if (auto hook = g_wake.load(); wake && hook) hook();
}

// True when the line was a request this program answers.
bool Answer(const std::string& line) {
  if (line == "find") return true;
  if (line == "raise") {
    Post(true, {});
    return true;
  }
  std::string path;
  if (line.rfind(kOpenPrefix, 0) != 0 || !Decode(line.substr(sizeof(kOpenPrefix) - 1), &path) ||
      path.empty() || path[0] != '/')
    return false;
  Post(true, path);
  return true;
}

struct Client {
  int fd;
  Clock::time_point deadline;
  std::string line;
};

// Reads what the client has sent; false once it is done with (answered,
// gone, or over the length).
bool Read(Client* c) {
  char buffer[4096];
  for (;;) {
    ssize_t n = recv(c->fd, buffer, sizeof(buffer), 0);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    if (n == 0) return false;
    c->line.append(buffer, size_t(n));
    size_t end = c->line.find('\n');
    if (end != std::string::npos) {
      // The answer is three bytes into an empty socket buffer: it never blocks.
      if (Answer(c->line.substr(0, end)))
        send(c->fd, kAnswer, sizeof(kAnswer) - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      return false;
    }
    if (c->line.size() > kMaxLine) return false;
  }
}

void AcceptAll(int listenFd, std::vector<Client>* clients) {
  for (;;) {
    int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    if (!SameUser(fd)) {
      close(fd);
      continue;
    }
    if (clients->size() >= kMaxClients) {
      close(clients->front().fd);
      clients->erase(clients->begin());
    }
    clients->push_back({fd, Clock::now() + kClientTimeout, {}});
  }
}

// Sleeps in poll on the socket, its clients and the stop event; nothing here
// waits on one client.
void Serve(int listenFd, int stopFd) {
  std::vector<Client> clients;
  std::vector<pollfd> fds;
  for (;;) {
    fds.assign({{stopFd, POLLIN, 0}, {listenFd, POLLIN, 0}});
    Clock::time_point next = Clock::time_point::max();
    for (const Client& c : clients) {
      fds.push_back({c.fd, POLLIN, 0});
      next = std::min(next, c.deadline);
    }
    int timeout = next == Clock::time_point::max() ? -1 : RemainingMs(next) + 1;
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
    if (fds[0].revents) break;
    std::vector<Client> kept;
    Clock::time_point now = Clock::now();
    for (size_t i = 0; i < clients.size(); ++i) {
      Client& c = clients[i];
      bool keep = !(fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) || Read(&c);
      if (keep && now < c.deadline) {
        kept.push_back(std::move(c));
      } else {
        close(c.fd);
      }
    }
    clients.swap(kept);
    if (fds[1].revents & POLLIN) AcceptAll(listenFd, &clients);
  }
  for (const Client& c : clients) close(c.fd);
}

// --- The asking side ----------------------------------------------------------

enum class Asked { Answered, NoHolder, OtherUser, NoAnswer };

Asked Ask(const std::string& socketPath, const std::string& request, Clock::time_point deadline) {
  sockaddr_un address;
  socklen_t length;
  if (!MakeAddress(socketPath, &address, &length)) return Asked::NoHolder;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Asked::NoAnswer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    int error = errno;
    close(fd);
    // No socket yet or any more, or its queue full for a moment: asked again.
    return error == ENOENT || error == ECONNREFUSED || error == EAGAIN ? Asked::NoHolder : Asked::NoAnswer;
  }
  if (!SameUser(fd)) {
    close(fd);
    return Asked::OtherUser;
  }
  std::string out = request + "\n", in;
  size_t sent = 0;
  while (in.size() < sizeof(kAnswer) - 1) {
    pollfd p{fd, short(sent < out.size() ? POLLOUT : POLLIN), 0};
    if (poll(&p, 1, RemainingMs(deadline)) <= 0) break;
    ssize_t n;
    if (sent < out.size()) {
      n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n > 0) sent += size_t(n);
    } else {
      char buffer[sizeof(kAnswer)];
      n = recv(fd, buffer, sizeof(kAnswer) - 1 - in.size(), 0);
      if (n > 0) in.append(buffer, size_t(n));
      if (n == 0) break;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
  }
  close(fd);
  return in == kAnswer ? Asked::Answered : Asked::NoAnswer;
}

// The lock is the inode at the lock's path: one unlinked by a holder that
// ended is taken again from the path.
bool TakeLock(const std::string& path, int* lockFd) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat held, named;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
      held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
    *lockFd = fd;
    return true;
  }
  close(fd);
  return false;
}

bool Listen(const std::string& socketPath, std::string* note) {
  sockaddr_un address;
  socklen_t length;
  if (!MakeAddress(socketPath, &address, &length)) {
    *note = "the socket's name " + socketPath + " is too long";
    return false;
  }
  unlink(socketPath.c_str());  // left by a holder that was killed; the lock says it is gone
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int stop = eventfd(0, EFD_CLOEXEC);
  if (fd < 0 || stop < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(fd, SOMAXCONN) != 0) {
    *note = "cannot listen on " + socketPath + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    if (stop >= 0) close(stop);
    return false;
  }
  g_listenFd = fd;
  g_stopFd = stop;
  g_socketPath = socketPath;
  g_listener = std::thread(Serve, fd, stop);
  return true;
}

}  // namespace

std::string NormaliseDisplay(const std::string& display) {
  size_t colon = display.rfind(':');
  if (display.empty() || display[0] == '/' || colon == std::string::npos) return display;
  std::string host = display.substr(0, colon), rest = display.substr(colon + 1);
  std::string number = rest.substr(0, rest.find('.'));
  if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
    return display;
  if (host == "unix") host.clear();
  return host + ":" + std::to_string(std::stoul(number));
}

std::string InstanceDisplay() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (!std::strcmp(driver, "dummy") || !std::strcmp(driver, "offscreen"))) return "";
  const char* x = std::getenv("DISPLAY");
  if (x && *x) return NormaliseDisplay(x);
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland && *wayland ? std::string("wayland:") + wayland : "";
}

bool PrivateFolder(const std::string& path, bool create, std::string* why) {
  // Made for this user, or found: it must be a folder itself, not a link to one.
  if (create && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    *why = std::strerror(errno);
    return false;
  }
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (create ? O_NOFOLLOW : 0));
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    *why = std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  close(fd);
  if (st.st_uid != geteuid()) {
    *why = "it belongs to another user";
  } else if (st.st_mode & 077) {
    *why = "other users may enter it";
  } else {
    return true;
  }
  return false;
}

bool InstanceFolder(std::string* folder, std::string* problem) {
  problem->clear();
  std::string why;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/') {
    if (PrivateFolder(runtime, false, &why)) {
      *folder = runtime;
      return true;
    }
    *problem = std::string("$XDG_RUNTIME_DIR ") + runtime + " is not private (" + why + ")";
  }
  std::string fallback = "/tmp/zelvatro-" + std::to_string(geteuid());
  if (PrivateFolder(fallback, true, &why)) {
    *folder = fallback;
    return true;
  }
  *problem += std::string(problem->empty() ? "" : ", and ") + fallback + " is not private (" + why + ")";
  return false;
}

std::string OpenRequest(const std::string& path) { return kOpenPrefix + Encode(path, true); }

InstanceClaim ClaimOrAsk(const std::string& base, const std::string& request, std::string* note) {
  note->clear();
  std::string lockPath = base + ".lock", socketPath = base + ".socket";
  Clock::time_point deadline = Clock::now() + kAskTimeout;
  for (;;) {
    int lockFd;
    if (TakeLock(lockPath, &lockFd)) {
      if (Listen(socketPath, note)) {
        g_lockFd = lockFd;
        g_lockPath = lockPath;
        return InstanceClaim::Claimed;
      }
      close(lockFd);
      return InstanceClaim::Alone;
    }
    switch (Ask(socketPath, request, deadline)) {
      case Asked::Answered: return InstanceClaim::HandedOver;
      case Asked::OtherUser:
        *note = "the socket " + socketPath + " belongs to another user";
        return InstanceClaim::Alone;
      case Asked::NoAnswer:
        *note = "another Zelvatro on this display does not answer";
        return InstanceClaim::Alone;
      case Asked::NoHolder: break;
    }
    if (Clock::now() >= deadline) {
      *note = "another Zelvatro holds this display but does not listen";
      return InstanceClaim::Alone;
    }
    std::this_thread::sleep_for(kRetryStep);
  }
}

bool AskInstanceRegistry(const std::string& base, const std::string& request) {
  return Ask(base + ".socket", request, Clock::now() + kAskTimeout) == Asked::Answered;
}

void StopInstanceRegistry() {
  if (g_listenFd < 0) return;
  uint64_t one = 1;
  if (write(g_stopFd, &one, sizeof(one)) != sizeof(one)) std::perror("zelvatro: instance listener");
  if (g_listener.joinable()) g_listener.join();
  close(g_listenFd);
  close(g_stopFd);
  g_listenFd = g_stopFd = -1;
  // Both names go while the lock is held, so the next holder finds them free.
  unlink(g_socketPath.c_str());
  unlink(g_lockPath.c_str());
  close(g_lockFd);
  g_lockFd = -1;
}

void SetInstanceFileToOpen(const std::string& absolutePath) {
  g_fileToOpen = absolutePath;
  // The running program has a folder of its own: a relative name (one that
  // realpath could not resolve, a missing file) is made absolute here.
  if (!g_fileToOpen.empty() && g_fileToOpen[0] != '/') {
    if (char* here = getcwd(nullptr, 0)) {
      g_fileToOpen = std::string(here) + "/" + g_fileToOpen;
      std::free(here);
    }
  }
}

void SetInstanceWakeHook(void (*wake)()) {
  g_wake = wake;
  bool waiting;
  {
    std::lock_guard<std::mutex> lock(g_slotMutex);
    waiting = g_waiting;
  }
  if (wake && waiting) wake();  // what came before the window was there
}

void DeliverInstanceRequests() {
  bool raise;
  std::string path;
  {
    std::lock_guard<std::mutex> lock(g_slotMutex);
    raise = g_raisePending;
    path.swap(g_openPending);
    g_raisePending = g_waiting = false;
  }
  if (raise) RaiseMainWindow();
  if (!path.empty() && g_instanceOpenFile) g_instanceOpenFile(path.c_str());
}

std::string InstanceRegistryBase(const std::string& display, std::string* problem) {
  std::string folder;
  if (!InstanceFolder(&folder, problem)) return "";
  std::string name = "/zelvatro-" + Encode(display, true);
  // A socket's name has room for 107 bytes; past that a hash of the display
  // that every build computes alike (FNV-1a).
  if (folder.size() + name.size() + sizeof(".socket") > sizeof(sockaddr_un::sun_path)) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : display) hash = (hash ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(hash));
    name = std::string("/zelvatro-") + hex;
  }
  return folder + name;
}

int StartInstanceRegistry(bool workRequested) {
  std::string display = InstanceDisplay();
  if (display.empty()) return -1;
  std::string problem, note;
  std::string base = InstanceRegistryBase(display, &problem);
  if (!problem.empty()) std::fprintf(stderr, "zelvatro: %s\n", EscapedForMessage(problem).c_str());
  if (base.empty()) {
    std::fprintf(stderr, "zelvatro: starting without looking for another Zelvatro on this display\n");
    return -1;
  }
  // A file this start cannot read is not handed over: it says why itself,
  // here or (when it is the first) where the program opens it.
  std::string unreadable;
  if (!g_fileToOpen.empty()) {
    int fd = open(g_fileToOpen.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    int error = fd < 0 ? errno : fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EISDIR;
    if (fd >= 0) close(fd);
    if (error == EISDIR)
      unreadable = "it is not a regular file";
    else if (error)
      unreadable = std::strerror(error);
  }
  bool openFile = !g_fileToOpen.empty() && !workRequested && unreadable.empty();
  switch (ClaimOrAsk(base, openFile ? OpenRequest(g_fileToOpen) : "raise", &note)) {
    case InstanceClaim::Claimed: {
      // Registered after the listener thread exists, so it runs before that thread's destructor.
      static bool registered = false;
      if (!registered) std::atexit(StopInstanceRegistry);
      registered = true;
      return -1;
    }
    case InstanceClaim::Alone:
      std::fprintf(stderr, "zelvatro: %s; starting a program of its own\n", EscapedForMessage(note).c_str());
      return -1;
    case InstanceClaim::HandedOver: break;
  }
  if (workRequested) {
    std::fputs(
        "zelvatro: another Zelvatro runs on this display and was brought to the front; "
        "--script and --record need a program of their own (end that one, or add --headless), "
        "so nothing was run or written\n",
        stderr);
    return 2;
  }
  if (!unreadable.empty()) {
    std::fprintf(stderr,
                 "zelvatro: another Zelvatro runs on this display and was brought to the front; "
                 "cannot open %s there: %s\n",
                 EscapedForMessage(g_fileToOpen).c_str(), EscapedForMessage(unreadable).c_str());
    return 2;
  }
  if (openFile) {
    std::fprintf(stderr,
                 "zelvatro: another Zelvatro runs on this display; %s was opened there and it was "
                 "brought to the front\n",
                 EscapedForMessage(g_fileToOpen).c_str());
    return 0;
  }
  std::fputs("zelvatro: another Zelvatro runs on this display and was brought to the front\n", stderr);
  return 0;
}
