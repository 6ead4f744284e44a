// Output files that appear whole or not at all (see output_file.h), the
// background writer that keeps a slow FIFO or device reader from stopping
// the window, and user bytes escaped for messages.
#include "platform/core/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>

#include "platform/core/frontend.h"

namespace {

constexpr int kMaxLinkHops = 40;
constexpr int kTempTries = 100;
constexpr char kTempChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string Folder(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The kernel's rule for links in sticky world-writable folders: only the
// user's own links, or the folder owner's, are followed there.
bool MayFollow(const std::string& link, const struct stat& linkStat) {
  struct stat folder;
  if (stat(Folder(link).c_str(), &folder) != 0) return false;
  bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return !shared || linkStat.st_uid == geteuid() || linkStat.st_uid == folder.st_uid;
}

// Where a chain of links ends: a path that is no link (it may not exist).
bool ResolveLinks(std::string path, std::string* target, std::string* reason) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = path;
      return true;
    }
    if (!MayFollow(path, st)) {
      *reason = "it is a symbolic link in a shared folder, made by another user";
      return false;
    }
    char buffer[4096];
    ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    if (n < 0 || size_t(n) >= sizeof buffer) {
      *reason = n < 0 ? std::strerror(errno) : std::strerror(ENAMETOOLONG);
      return false;
    }
    std::string next(buffer, size_t(n));
    path = next[0] == '/' ? next : Folder(path) + "/" + next;
  }
  *reason = std::strerror(ELOOP);
  return false;
}

std::string RandomName() {
  static std::mutex mutex;
  static std::mt19937_64 random(std::random_device{}() ^ uint64_t(getpid()) << 32 ^
                                uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::lock_guard<std::mutex> lock(mutex);
  std::string name(6, 'x');
  for (char& c : name) c = kTempChars[random() % (sizeof kTempChars - 1)];
  return name;
}

// A new file of its own beside target; existing: the target's stat, whose
// permissions and owner the file takes.
bool CreateTemp(OutputFile* file, const struct stat* existing, std::string* reason) {
  for (int attempt = 0; attempt < kTempTries; ++attempt) {
    std::string temp = file->target + "." + RandomName() + ".part";
    // A new name gets what a plain create would: 0666 less the umask.
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, existing ? 0600 : 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      *reason = std::strerror(errno);
      return false;
    }
    if (existing) {
      if (fchown(fd, existing->st_uid, existing->st_gid) != 0) {
      }  // only root may give a file away; the mode still follows
      if (fchmod(fd, existing->st_mode & 07777) != 0) {
        *reason = std::strerror(errno);
        close(fd);
        unlink(temp.c_str());
        return false;
      }
    }
    file->fd = fd;
    file->temp = temp;
    return true;
  }
  *reason = "no free temporary name beside it";
  return false;
}

// Devices and FIFOs: never replaced, written in place.
bool OpenDirect(const std::string& path, OutputFile* file, std::string* reason) {
#ifdef __EMSCRIPTEN__
  // Node's file calls would wait in open() for a FIFO's reader.
  struct stat kind;
  if (stat(path.c_str(), &kind) == 0 && S_ISFIFO(kind.st_mode)) {
    *reason = "this build cannot write to a FIFO";
    return false;
  }
#endif
  int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *reason = errno == ENXIO ? "it is a FIFO that no program reads" : std::strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    *reason = "it changed while it was opened";
    close(fd);
    return false;
  }
  file->fd = fd;
  file->target = path;
  file->temp.clear();
  return true;
}

bool Refuse(const struct stat& st, std::string* reason) {
  *reason =
      S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "it is not a regular file, character device or FIFO";
  return false;
}

}  // namespace

bool OpenOutputFile(const std::string& path, OutputFile* file, std::string* reason) {
  *file = OutputFile{};
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    struct stat followed;
    // A link to a device or FIFO (/dev/stdout, /dev/fd/N) is opened through
    // the kernel's own following.
    if (stat(path.c_str(), &followed) == 0 && (S_ISCHR(followed.st_mode) || S_ISFIFO(followed.st_mode))) {
      if (!MayFollow(path, st)) {
        *reason = "it is a symbolic link in a shared folder, made by another user";
        return false;
      }
      return OpenDirect(path, file, reason);
    }
  }
  if (!ResolveLinks(path, &file->target, reason)) return false;
  if (lstat(file->target.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      *reason = std::strerror(errno);
      return false;
    }
    return CreateTemp(file, nullptr, reason);
  }
  if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return OpenDirect(file->target, file, reason);
  if (!S_ISREG(st.st_mode)) return Refuse(st, reason);
  // A file the user may not write is not replaced behind its back.
  if (faccessat(AT_FDCWD, file->target.c_str(), W_OK, AT_EACCESS) != 0) {
    *reason = std::strerror(errno);
    return false;
  }
  return CreateTemp(file, &st, reason);
}

// --- Flushing ahead ---------------------------------------------------------

namespace {

#if defined(__linux__) && !defined(__EMSCRIPTEN__)

// Measured on a 26 MB render: a start every 1 MiB beats one every piece,
// since each start takes the file's locks the writes need.
constexpr uint64_t kFlushAheadBytes = uint64_t(1) << 20;

struct FlushAhead {
  std::mutex mutex;
  std::condition_variable work;
  std::thread thread;
  int fd = -1;  // the file served; -1: none
  uint64_t requested = 0, started = 0;
  bool stop = false;
};
// Never destroyed: a run that ends without closing its recording leaves the
// thread to the process's end.
FlushAhead& g_flush = *new FlushAhead;

void FlushLoop() {
  std::unique_lock<std::mutex> lock(g_flush.mutex);
  for (;;) {
    g_flush.work.wait(lock, [] { return g_flush.stop || g_flush.requested > g_flush.started; });
    if (g_flush.stop) return;
    int fd = g_flush.fd;
    uint64_t from = g_flush.started, to = g_flush.requested;
    lock.unlock();
    // Only a start: its errors come again from the fsync at commit.
    sync_file_range(fd, off_t(from), off_t(to - from), SYNC_FILE_RANGE_WRITE);
    lock.lock();
    g_flush.started = to;
  }
}

// Before the descriptor is closed: the thread is done with it.
void StopFlushAhead(int fd) {
  std::unique_lock<std::mutex> lock(g_flush.mutex);
  if (fd < 0 || g_flush.fd != fd) return;
  g_flush.stop = true;
  g_flush.work.notify_one();
  lock.unlock();
  g_flush.thread.join();
  lock.lock();
  g_flush.fd = -1;
  g_flush.requested = g_flush.started = 0;
  g_flush.stop = false;
}

#else
void StopFlushAhead(int) {}
#endif

}  // namespace

void FlushOutputAhead(const OutputFile& file, uint64_t end) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  if (file.fd < 0 || file.direct()) return;
  std::lock_guard<std::mutex> lock(g_flush.mutex);
  if (g_flush.fd >= 0 && g_flush.fd != file.fd) return;  // serving another file
  if (end < g_flush.requested + kFlushAheadBytes) return;
  if (g_flush.fd < 0) {
    try {
      g_flush.thread = std::thread(FlushLoop);
    } catch (const std::exception&) {
      return;  // no thread to spare: the commit's flush does it all
    }
    g_flush.fd = file.fd;
  }
  g_flush.requested = end;
  g_flush.work.notify_one();
#else
  (void)file;
  (void)end;
#endif
}

bool CommitOutputFile(OutputFile* file, std::string* reason) {
  if (file->fd < 0) return true;
  StopFlushAhead(file->fd);
  bool ok = true;
  if (!file->direct() && fsync(file->fd) != 0) ok = false, *reason = std::strerror(errno);
  if (close(file->fd) != 0 && ok && errno != EINTR) ok = false, *reason = std::strerror(errno);
  file->fd = -1;
  if (ok && !file->direct() && rename(file->temp.c_str(), file->target.c_str()) != 0)
    ok = false, *reason = std::strerror(errno);
  if (!ok && !file->direct()) unlink(file->temp.c_str());
  file->temp.clear();
  return ok;
}

void DiscardOutputFile(OutputFile* file) {
  StopFlushAhead(file->fd);
  if (file->fd >= 0) close(file->fd);
  if (!file->direct()) unlink(file->temp.c_str());
  *file = OutputFile{};
}

static std::atomic<bool (*)()> g_endRequested{nullptr};

void SetOutputEndQuery(bool (*endRequested)()) { g_endRequested = endRequested; }

static bool EndRequested() {
  bool (*query)() = g_endRequested.load();
  return query && query();
}

bool WriteAllBytes(int fd, const void* data, size_t size, std::string* reason) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, at, size);
    if (n > 0) {
      at += n;
      size -= size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR && !EndRequested()) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd room{fd, POLLOUT, 0};
      int ready = poll(&room, 1, kOutputStallMs);
      if (ready == 0) {
        *reason = "nothing took what was written for " + std::to_string(kOutputStallMs / 1000) + " seconds";
        return false;
      }
      if (ready > 0 || (errno == EINTR && !EndRequested())) continue;
    }
    *reason = std::strerror(n < 0 ? errno : EIO);
    return false;
  }
  return true;
}

// --- The writer thread ------------------------------------------------------

namespace {

struct QueuedWrite {
  int fd;
  bool ownFd;  // closed once written
  std::string bytes;
  std::string name;  // for the message when it fails
};

struct BackgroundWriter {
  std::mutex mutex;
  std::condition_variable work, done;
  std::deque<QueuedWrite> queue;
  size_t queuedBytes = 0;
  bool writing = false;  // the thread holds an item
  std::string writingName;
  std::string error;  // the first failure not yet taken
  void (*wake)() = nullptr;
};
BackgroundWriter* g_writer = nullptr;

void WriterLoop(BackgroundWriter* w) {
  std::unique_lock<std::mutex> lock(w->mutex);
  for (;;) {
    w->work.wait(lock, [w] { return !w->queue.empty(); });
    QueuedWrite item = std::move(w->queue.front());
    w->queue.pop_front();
    w->writing = true;
    w->writingName = item.name;
    lock.unlock();
    std::string reason;
    bool ok = WriteAllBytes(item.fd, item.bytes.data(), item.bytes.size(), &reason);
    if (item.ownFd && close(item.fd) != 0 && ok && errno != EINTR) ok = false, reason = std::strerror(errno);
    lock.lock();
    w->writing = false;
    w->queuedBytes -= item.bytes.size();
    if (!ok && w->error.empty()) w->error = "cannot write " + item.name + ": " + reason;
    w->done.notify_all();
    if (w->wake) w->wake();
  }
}

}  // namespace

void WriteOutputsInBackground(void (*wake)()) {
  if (g_writer) return;
  g_writer = new BackgroundWriter;  // lives to the end of the process, as its thread does
  g_writer->wake = wake;
  std::thread(WriterLoop, g_writer).detach();
}

namespace {

// Straight-through outputs of the window front end, and standard output.
bool WriteOrQueue(int fd, bool ownFd, std::string bytes, const std::string& name, std::string* error) {
  if (!g_writer) {
    std::string reason;
    bool ok = WriteAllBytes(fd, bytes.data(), bytes.size(), &reason);
    if (ownFd && close(fd) != 0 && ok && errno != EINTR) ok = false, reason = std::strerror(errno);
    if (!ok) *error = "cannot write " + name + ": " + reason;
    return ok;
  }
  std::lock_guard<std::mutex> lock(g_writer->mutex);
  g_writer->queuedBytes += bytes.size();
  g_writer->queue.push_back({fd, ownFd, std::move(bytes), name});
  g_writer->work.notify_one();
  return true;
}

}  // namespace

bool WriteStandardOutput(const std::string& bytes, std::string* error) {
  return WriteOrQueue(STDOUT_FILENO, false, bytes, "standard output", error);
}

bool WriteWholeFile(const std::string& path,
                    const std::function<bool(std::FILE*, std::string* reason)>& write, std::string* error) {
  // Made in memory first: nothing is opened for a write that fails.
  char* data = nullptr;
  size_t size = 0;
  std::FILE* memory = open_memstream(&data, &size);
  std::string reason;
  bool ok = memory && write(memory, &reason);
  if (!memory) reason = std::strerror(errno);
  if (memory && std::fclose(memory) != 0 && ok) ok = false, reason = std::strerror(errno);
  std::string bytes = data ? std::string(data, size) : std::string();
  std::free(data);
  OutputFile file;
  if (ok) ok = OpenOutputFile(path, &file, &reason);
  if (ok && file.direct()) return WriteOrQueue(file.fd, true, std::move(bytes), path, error);
  if (ok && !WriteAllBytes(file.fd, bytes.data(), bytes.size(), &reason)) {
    DiscardOutputFile(&file);
    ok = false;
  }
  if (ok) ok = CommitOutputFile(&file, &reason);
  if (!ok) *error = "cannot write " + path + ": " + reason;
  return ok;
}

bool OutputsBackedUp() {
  if (!g_writer) return false;
  std::lock_guard<std::mutex> lock(g_writer->mutex);
  return g_writer->queuedBytes > kOutputQueueBytes;
}

bool TakeOutputError(std::string* message) {
  if (!g_writer) return false;
  std::lock_guard<std::mutex> lock(g_writer->mutex);
  if (g_writer->error.empty()) return false;
  *message = std::move(g_writer->error);
  g_writer->error.clear();
  return true;
}

bool FinishOutputs(int timeoutMs, std::string* message) {
  if (!g_writer) return true;
  std::unique_lock<std::mutex> lock(g_writer->mutex);
  bool drained = g_writer->done.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                         [] { return g_writer->queue.empty() && !g_writer->writing; });
  if (!g_writer->error.empty()) {
    *message = std::move(g_writer->error);
    g_writer->error.clear();
    return false;
  }
  if (drained) return true;
  *message = "cannot write " + g_writer->writingName + ": " + std::to_string(g_writer->queuedBytes) +
             " bytes were not taken by its reader";
  return false;
}

// The length of the well-formed UTF-8 sequence of a printable character
// at text[i] (not C1 controls, U+0080 to U+009F), or 0.
static size_t PrintableUtf8(const std::string& text, size_t i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (n == 0 || i + n > text.size()) return 0;
  uint32_t cp = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    unsigned char d = static_cast<unsigned char>(text[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (d & 0x3F);
  }
  static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  bool ok = cp >= kLeast[n] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF) && cp >= 0xA0;
  return ok ? n : 0;
}

std::string EscapedForMessage(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n = c >= 0x80 ? PrintableUtf8(text, i) : 0;
    if (n > 0) {
      out.append(text, i, n);
      i += n;
      continue;
    }
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += char(c);
    }
    ++i;
  }
  return out;
}
