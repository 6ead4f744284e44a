// The script's line reader and its thread (see script_reader.h).
#include "frontends/common/script_reader.h"
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include "frontends/common/signals.h"

namespace {

// The script's bytes, read in pieces and cut into lines.
struct LineSource {
  int fd = -1;
  bool ownFd = false;
  bool eof = false;
  std::string buffered;  // read, not yet cut into lines
};

LineSource g_source;

// Reads once more from the script; false with errno set on a read error.
// An interrupted read of a run that was asked to end reads as the end.
bool ReadMore(LineSource* source) {
  char bytes[4096];
  ssize_t n = read(source->fd, bytes, sizeof bytes);
  if (n > 0)
    source->buffered.append(bytes, size_t(n));
  else if (n == 0)
    source->eof = true;
  else if (errno == EINTR && TerminationRequested())
    source->eof = true, source->buffered.clear();
  else if (errno != EINTR && errno != EAGAIN)
    return false;
  return true;
}

// The next whole line from what was read so far.
Cut CutLine(LineSource* source, std::string* line) {
  size_t end = source->buffered.find('\n');
  if (std::min(end, source->buffered.size()) > kMaxLineBytes) return Cut::TooLong;
  if (end == std::string::npos) {
    if (!source->eof) return Cut::NeedMore;
    if (source->buffered.empty()) return Cut::End;
    end = source->buffered.size();  // the last line has no line end
  }
  line->assign(source->buffered, 0, end);
  source->buffered.erase(0, std::min(end + 1, source->buffered.size()));
  return Cut::Line;
}

// The reader thread's lines, under its mutex.
struct Reader {
  std::thread thread;
  std::mutex mutex;
  std::deque<std::string> lines;  // cut, not yet run
  Cut last = Cut::NeedMore;       // End, TooLong or Failed once finished
  int error = 0;
  int quit[2] = {-1, -1};  // written to end the thread
  void (*wake)() = nullptr;
};
Reader* g_reader = nullptr;

void ReaderLoop(Reader* r) {
  Cut cut = Cut::NeedMore;
  int error = 0;
  while (cut == Cut::NeedMore) {
    pollfd fds[2] = {{g_source.fd, POLLIN, 0}, {r->quit[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      cut = Cut::Failed, error = errno;
      break;
    }
    if (fds[1].revents) return;
    if (!ReadMore(&g_source)) {
      cut = Cut::Failed, error = errno;
      break;
    }
    std::string line;
    std::lock_guard<std::mutex> lock(r->mutex);
    while ((cut = CutLine(&g_source, &line)) == Cut::Line) r->lines.push_back(std::move(line));
    if (cut != Cut::NeedMore) r->last = cut;
    if (!r->lines.empty() || cut != Cut::NeedMore) r->wake();
  }
  std::lock_guard<std::mutex> lock(r->mutex);
  r->last = cut, r->error = error;
  r->wake();
}

}  // namespace

Cut NextScriptLine(std::string* line, int* error) {
  if (!g_reader) {
    for (;;) {
      Cut cut = CutLine(&g_source, line);
      if (cut != Cut::NeedMore) return cut;
      if (!ReadMore(&g_source)) {
        *error = errno;
        return Cut::Failed;
      }
    }
  }
  std::lock_guard<std::mutex> lock(g_reader->mutex);
  if (g_reader->lines.empty()) {
    *error = g_reader->error;
    return g_reader->last;
  }
  *line = std::move(g_reader->lines.front());
  g_reader->lines.pop_front();
  return Cut::Line;
}

bool OpenScriptSource(const std::string& path, std::string* error) {
  CloseScriptSource();
  if (path == "-") {
    g_source.fd = STDIN_FILENO;
    return true;
  }
  g_source.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  // A folder opens, but reading it fails: say so now, not after the start.
  int err = g_source.fd < 0 ? errno : fstat(g_source.fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (err) {
    if (g_source.fd >= 0) close(g_source.fd);
    g_source.fd = -1;
    *error = "cannot read script " + path + ": " + std::strerror(err);
    return false;
  }
  g_source.ownFd = true;
  return true;
}

void ReadScriptSourceInBackground(void (*wake)()) {
  if (g_source.fd < 0 || g_reader) return;
  g_reader = new Reader;
  g_reader->wake = wake;
  if (pipe2(g_reader->quit, O_CLOEXEC) != 0) {
    delete g_reader;
    g_reader = nullptr;  // then read on the GUI thread
    return;
  }
  g_reader->thread = std::thread(ReaderLoop, g_reader);
}

void CloseScriptSource() {
  if (g_reader) {
    char byte = 1;
    if (write(g_reader->quit[1], &byte, 1) != 1) {}  // the thread is at its end already
    g_reader->thread.join();
    close(g_reader->quit[0]);
    close(g_reader->quit[1]);
    delete g_reader;
    g_reader = nullptr;
  }
  if (g_source.ownFd) close(g_source.fd);
  g_source = LineSource{};
}
