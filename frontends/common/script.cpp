// The script interpreter (see script.h for the language).
#include "frontends/common/script.h"
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <sstream>
#include <thread>
#include "frontends/common/frontend_main.h"
#include "frontends/common/keys.h"
#include "platform/core/automation.h"
#include "platform/core/clock.h"
#include "platform/core/frontend.h"
#include "platform/core/output_file.h"
#include "platform/core/utf8.h"
#include "platform/core/window.h"

namespace {

constexpr int kDefaultDragSteps = 8;
constexpr int kMaxDragSteps = 10000;
constexpr long kMaxWaitMs = 24L * 3600 * 1000;
// A line without an end (--script /dev/zero) must not grow without bound.
constexpr size_t kMaxLineBytes = 4096;

struct InputEvent {
  bool pointer;
  uint32_t message;  // pointer: WM_LBUTTONDOWN/MOVE/UP
  int x, y;
  uint32_t key;  // key: virtual key, modifiers and character
  LParam modifiers;
  char16_t ch;
  bool text;  // only the character
};

// The script's bytes, read in pieces and cut into lines.
struct LineSource {
  int fd = -1;
  bool ownFd = false;
  bool eof = false;
  std::string buffered;  // read, not yet cut into lines
};

enum class Cut { Line, NeedMore, End, TooLong, Failed };

LineSource g_source;
bool g_open = false;
int g_line = 0;
std::string g_path;  // named in every line error
std::deque<InputEvent> g_pending;
uint64_t g_waitTarget = UINT64_MAX;
void (*g_cleanup)(bool failed) = nullptr;
volatile sig_atomic_t g_terminate = 0;

// The message is escaped once, where it is printed (FailRun).
[[noreturn]] void LineError(const std::string& message) {
  FailRun("script:" + std::to_string(g_line) + ": " + message + " (in " + g_path + ")");
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::string StripComment(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t')) return s.substr(0, i);
  return s;
}

long Number(std::istringstream& in, const char* what, long low, long high) {
  std::string word;
  if (!(in >> word)) LineError(std::string("missing ") + what);
  char* end = nullptr;
  long v = std::strtol(word.c_str(), &end, 10);
  // end must reach the word's own end: a NUL byte inside it stops strtol early.
  if (word.empty() || end != word.c_str() + word.size())
    LineError(std::string(what) + " '" + word + "' is not a whole number");
  if (v < low || v > high)
    LineError(std::string(what) + " " + word + " is outside " + std::to_string(low) + ".." +
              std::to_string(high));
  return v;
}

void NoMore(std::istringstream& in) {
  std::string extra;
  if (in >> extra) LineError("unexpected '" + extra + "'");
}

void Point2(std::istringstream& in, int* x, int* y) {
  *x = int(Number(in, "X", 0, kScreenWidth - 1));
  *y = int(Number(in, "Y", 0, kScreenHeight - 1));
}

void QueuePointer(uint32_t message, int x, int y) {
  g_pending.push_back({true, message, x, y, 0, 0, 0, false});
}

void Drag(std::istringstream& in) {
  int x1, y1, x2, y2;
  Point2(in, &x1, &y1);
  Point2(in, &x2, &y2);
  int steps = kDefaultDragSteps;
  std::string word;
  if (in >> word) {
    std::istringstream again(word);
    steps = int(Number(again, "STEPS", 1, kMaxDragSteps));
  }
  NoMore(in);
  QueuePointer(WM_LBUTTONDOWN, x1, y1);
  for (int i = 1; i <= steps; ++i)
    QueuePointer(WM_MOUSEMOVE, x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
  QueuePointer(WM_LBUTTONUP, x2, y2);
}

// ctrl+letter is a command key: it makes no character, as on the device.
void Key(const std::string& combo) {
  LParam mods = 0;
  std::string rest = combo;
  for (size_t plus; (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size();) {
    std::string mod = rest.substr(0, plus);
    LParam bit = mod == "ctrl" ? kModCtrl : mod == "shift" ? kModShift : mod == "alt" ? kModAlt : 0;
    if (!bit) LineError("unknown modifier '" + mod + "' in '" + combo + "'");
    if (mods & bit) LineError("modifier '" + mod + "' given twice in '" + combo + "'");
    mods |= bit;
    rest = rest.substr(plus + 1);
  }
  uint32_t vk = 0;
  char16_t ch = 0;
  if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
    char c = rest[0];
    vk = uint32_t(std::toupper(static_cast<unsigned char>(c)));
    bool upper = (mods & kModShift) && std::isalpha(static_cast<unsigned char>(c));
    ch = char16_t(upper ? std::toupper(static_cast<unsigned char>(c))
                        : std::tolower(static_cast<unsigned char>(c)));
  } else if (rest == "space") {
    vk = ' ', ch = u' ';
  } else {
    NamedKey named = NamedKeyCalled(rest);
    if (named == NamedKey::None) LineError("unknown key '" + rest + "'");
    KeyStroke stroke = NamedKeyStroke(named);
    vk = stroke.virtualKey, ch = stroke.ch;
  }
  if (mods & (kModCtrl | kModAlt)) ch = 0;
  g_pending.push_back({false, 0, 0, 0, vk, mods, ch, false});
}

// UTF-8 to UTF-16; a malformed byte sequence is a script error.
std::u16string Utf16(const std::string& s) {
  std::u16string out;
  if (Utf8ToUtf16(s, &out) != std::string::npos) LineError("text is not valid UTF-8");
  return out;
}

void Type(const std::string& text) {
  for (char16_t c : Utf16(text)) g_pending.push_back({false, 0, 0, 0, 0, 0, c, true});
}

void Screenshot(const std::string& path) {
  if (path.empty()) LineError("screenshot needs a file name");
  std::string error;
  if (!SaveScreenshot(path, &error)) LineError(error);
}

void State(const std::string& path) {
  if (path.empty()) LineError("state needs a file name or -");
  std::string text = CollectState().dump() + "\n";
  std::string error;
  if (path == "-") {
    if (!WriteStandardOutput(text, &error)) LineError("cannot write the state to standard output");
    return;
  }
  bool written = WriteWholeFile(
      path,
      [&](std::FILE* out, std::string* reason) {
        if (std::fwrite(text.data(), 1, text.size(), out) == text.size()) return true;
        *reason = std::strerror(errno);
        return false;
      },
      &error);
  if (!written) LineError(error);
}

// save FILE / open FILE: a refused file ends the run like any script error.
void PatchFile(const std::string& command, const std::string& path) {
  if (path.empty()) LineError(command + " needs a file name");
  const PatchHooks* patches = ProgramPatches();
  if (!patches) LineError("this program keeps no patches");
  std::string error;
  if (!(command == "save" ? patches->save : patches->open)(path, &error)) LineError(error);
}

void Run(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  size_t start = line.find_first_not_of(" \t");
  if (start != std::string::npos && line.compare(start, 4, "type") == 0 &&
      (line.size() == start + 4 || line[start + 4] == ' ' || line[start + 4] == '\t')) {
    Type(line.size() > start + 5 ? line.substr(start + 5) : std::string());  // as it stands
    return;
  }
  line = Trim(StripComment(line));
  if (line.empty()) return;
  std::istringstream in(line);
  std::string command, arg;
  in >> command;
  std::string rest = Trim(line.substr(command.size()));
  int x, y;
  if (command == "tap" || command == "press" || command == "move" || command == "release") {
    Point2(in, &x, &y);
    NoMore(in);
    if (command != "move" && command != "release") QueuePointer(WM_LBUTTONDOWN, x, y);
    if (command == "move") QueuePointer(WM_MOUSEMOVE, x, y);
    if (command == "tap" || command == "release") QueuePointer(WM_LBUTTONUP, x, y);
  } else if (command == "drag") {
    Drag(in);
  } else if (command == "key") {
    if (!(in >> arg)) LineError("key needs a key name");
    NoMore(in);
    Key(arg);
  } else if (command == "wait") {
    long ms = Number(in, "MS", 0, kMaxWaitMs);
    NoMore(in);
    g_waitTarget = ClockNow() + uint64_t(ms);
  } else if (command == "screenshot") {
    Screenshot(rest);
  } else if (command == "state") {
    State(rest);
  } else if (command == "save" || command == "open") {
    PatchFile(command, rest);
  } else {
    LineError("unknown command '" + command + "'");
  }
}

void Inject(const InputEvent& e) {
  if (e.pointer)
    InjectPointer(e.message, e.x, e.y);
  else if (e.text)
    InjectText(std::u16string(1, e.ch));
  else
    InjectKey(e.key, e.modifiers, e.ch);
}

}  // namespace

bool OpenScript(const std::string& path, std::string* error) {
  CloseScript();
  g_line = 0;
  g_path = path == "-" ? "standard input" : path;
  g_pending.clear();
  g_waitTarget = UINT64_MAX;
  g_source = LineSource{};
  if (path == "-") {
    g_source.fd = STDIN_FILENO;
  } else {
    g_source.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    // A folder opens, but reading it fails: say so now, not after the start.
    int err = g_source.fd < 0                ? errno
              : fstat(g_source.fd, &st) != 0 ? errno
              : S_ISDIR(st.st_mode)          ? EISDIR
                                             : 0;
    if (err) {
      if (g_source.fd >= 0) close(g_source.fd);
      g_source.fd = -1;
      *error = "cannot read script " + path + ": " + std::strerror(err);
      return false;
    }
    g_source.ownFd = true;
  }
  g_open = true;
  return true;
}

bool ScriptOpen() { return g_open; }

namespace {

// Reads once more from the script; false with errno set on a read error.
// An interrupted read of a run that was asked to end reads as the end.
bool ReadMore(LineSource* source) {
  char bytes[4096];
  ssize_t n = read(source->fd, bytes, sizeof bytes);
  if (n > 0)
    source->buffered.append(bytes, size_t(n));
  else if (n == 0)
    source->eof = true;
  else if (errno == EINTR && g_terminate)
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

// The window front end reads the script on a thread of its own, so a script
// that comes slowly (a pipe, a terminal) never holds up the message loop.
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

// The next line to run: Line, NeedMore (the reader has none yet), or how the
// script ended.
Cut NextLine(std::string* line, int* error) {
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

}  // namespace

void ReadScriptInBackground(void (*wake)()) {
  if (!g_open || g_reader) return;
  g_reader = new Reader;
  g_reader->wake = wake;
  if (pipe2(g_reader->quit, O_CLOEXEC) != 0) {
    delete g_reader;
    g_reader = nullptr;  // then read on the GUI thread
    return;
  }
  g_reader->thread = std::thread(ReaderLoop, g_reader);
}

void CloseScript() {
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
  g_open = false;
}

ScriptStep StepScript() {
  if (g_terminate) {  // SIGTERM or SIGINT: end as the script's end does
    g_pending.clear();
    g_waitTarget = UINT64_MAX;
    CloseScript();
    return ScriptStep::Ended;
  }
  if (!g_pending.empty()) {
    InputEvent e = g_pending.front();
    g_pending.pop_front();
    Inject(e);
    return ScriptStep::Progress;
  }
  if (g_waitTarget != UINT64_MAX) {
    bool reached = StepClock(g_waitTarget);
    if (reached) g_waitTarget = UINT64_MAX;
    return reached || IsVirtualClock() ? ScriptStep::Progress : ScriptStep::Waiting;
  }
  if (!g_open) return ScriptStep::Ended;
  std::string failure;
  if (TakeOutputError(&failure)) FailRun("zelvatro: " + failure);
  // Output nobody reads holds up the script, never the window.
  if (OutputsBackedUp()) return ScriptStep::Waiting;
  std::string line;
  int error = 0;
  switch (NextLine(&line, &error)) {
    case Cut::Line: break;
    case Cut::NeedMore: return ScriptStep::Waiting;
    case Cut::End: CloseScript(); return ScriptStep::Ended;
    case Cut::TooLong: ++g_line; LineError("line longer than " + std::to_string(kMaxLineBytes) + " bytes");
    case Cut::Failed: ++g_line; LineError(std::string("cannot read the script: ") + std::strerror(error));
  }
  ++g_line;
  Run(line);
  return ScriptStep::Progress;
}

uint64_t ScriptWaitTarget() { return g_waitTarget; }

void SetRunCleanup(void (*cleanup)(bool failed)) { g_cleanup = cleanup; }

namespace {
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

// Called from deep inside the program's loop: after the cleanup nothing of
// the program's state is torn down, the process just ends.
void FailRun(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", EscapedForMessage(message).c_str());
  std::fflush(stderr);
  if (g_cleanup) g_cleanup(true);
  std::_Exit(2);
}
