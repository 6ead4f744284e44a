// The script interpreter (see script.h for the language): each line parsed
// into input events queued one per step, clock waits and file commands.
#include "frontends/common/script.h"
#include <errno.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <sstream>
#include "frontends/common/frontend_main.h"
#include "frontends/common/keys.h"
#include "frontends/common/script_reader.h"
#include "frontends/common/signals.h"
#include "platform/core/automation.h"
#include "platform/core/clock.h"
#include "platform/core/frontend.h"
#include "platform/core/output_file.h"
#include "platform/core/utf8.h"
#include "platform/core/window.h"

namespace {

// Runs a script a step at a time from the program's idle loop. StepScript first sends one queued
// input event, then serves a running wait, and only when neither is left takes the next line. Run
// parses that line and either queues events, sets the wait target or does its file work at once.
// The state is in globals that OpenScript resets, so one script runs at a time. An error in a line
// ends the whole process through FailRun, so the parsers return no error codes.
constexpr int kDefaultDragSteps = 8;
constexpr int kMaxDragSteps = 10000;
// One day is 86,400,000 ms, which fits even a 32-bit long.
constexpr long kMaxWaitMs = 24L * 3600 * 1000;

// Holds one of three kinds: pointer set, text set, or neither for a key. The rows are filled by
// position, so a change in the order of fields must be made at each push_back too.
struct InputEvent {
  bool pointer;
  uint32_t message;  // pointer: WM_LBUTTONDOWN/MOVE/UP
  int x, y;
  uint32_t key;  // key: virtual key, modifiers and character
  LParam modifiers;
  char16_t ch;
  bool text;  // only the character
};

bool g_open = false;
// Number of the line last taken from the source, counted from 1; blank and comment lines count.
int g_line = 0;
std::string g_path;  // named in every line error
// The next line is not read until this is empty, so a screenshot or state command comes after the
// input of the lines before it has been injected.
std::deque<InputEvent> g_pending;
// UINT64_MAX means that no wait is running.
uint64_t g_waitTarget = UINT64_MAX;
void (*g_cleanup)(bool failed) = nullptr;

// The message is escaped once, where it is printed (FailRun).
[[noreturn]] void LineError(const std::string& message) {
  FailRun("script:" + std::to_string(g_line) + ": " + message + " (in " + g_path + ")");
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A '#' inside a word stays: "save a#1.zvp" keeps its name, while "save a #1" is cut after the a.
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
  // A number too big for long arrives here as strtol's largest or smallest value, so it is
  // reported as out of range.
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
    // The optional word has already left the line's stream, so Number gets it from a stream of its
    // own.
    std::istringstream again(word);
    steps = int(Number(again, "STEPS", 1, kMaxDragSteps));
  }
  NoMore(in);
  QueuePointer(WM_LBUTTONDOWN, x1, y1);
  // Multiplying before dividing spreads the rounding: from X 10 to 50 in 4 steps gives 20, 30, 40,
  // 50, and the last move lands on the end point. With the limits above the products stay far
  // below what an int holds.
  for (int i = 1; i <= steps; ++i)
    QueuePointer(WM_MOUSEMOVE, x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
  QueuePointer(WM_LBUTTONUP, x2, y2);
}

// ctrl+letter is a command key: it makes no character, as on the device.
void Key(const std::string& combo) {
  LParam mods = 0;
  std::string rest = combo;
  // A '+' at the very end does not separate: "ctrl++" leaves "+" as the key, which is then looked
  // up by name.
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
  // The virtual key is upper-case either way, and only shift makes the character so: "A" alone
  // types 'a', "shift+a" types 'A'.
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
  // One event per UTF-16 unit, so a character beyond the basic plane takes two steps.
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
        // errno is read straight after the failed write, before another call can change it.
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
  // The word must end after "type", so "typed" is no match. This comes before trimming and
  // comments because the text keeps its '#' and its blanks; just one separator is dropped, so two
  // spaces after "type" type one.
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
  // Cut from the line and not read as a word, so file names may contain spaces. The line is
  // trimmed, so the command starts at 0.
  std::string rest = Trim(line.substr(command.size()));
  int x, y;
  if (command == "tap" || command == "press" || command == "move" || command == "release") {
    Point2(in, &x, &y);
    NoMore(in);
    // A tap passes both this test and the one for release, and so takes two steps.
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
    // The target is a point in time, not a length; StepScript compares it with the clock on later
    // calls.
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
  // The old source is closed first, so g_open stays false if the new one fails to open.
  CloseScript();
  g_line = 0;
  g_path = path == "-" ? "standard input" : path;
  g_pending.clear();
  g_waitTarget = UINT64_MAX;
  if (!OpenScriptSource(path, error)) return false;
  g_open = true;
  return true;
}

void ReadScriptInBackground(void (*wake)()) {
  if (g_open) ReadScriptSourceInBackground(wake);
}

void CloseScript() {
  CloseScriptSource();
  g_open = false;
}
bool ScriptOpen() { return g_open; }

ScriptStep StepScript() {
  // Tested before the queue and the wait, so neither a long drag nor a day's wait delays the end.
  if (TerminationRequested()) {  // SIGTERM or SIGINT: end as the script's end does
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
    // A virtual clock moves on by being stepped, so even an unreached target is progress. On a
    // real clock the caller has to let time pass.
    return reached || IsVirtualClock() ? ScriptStep::Progress : ScriptStep::Waiting;
  }
  if (!g_open) return ScriptStep::Ended;
  std::string failure;
  // Goes to FailRun directly: the write that failed may belong to an earlier line than g_line
  // names.
  if (TakeOutputError(&failure)) FailRun("zelvatro: " + failure);
  // Output nobody reads holds up the script, never the window.
  if (OutputsBackedUp()) return ScriptStep::Waiting;
  std::string line;
  int error = 0;
  switch (NextScriptLine(&line, &error)) {
    case Cut::Line: break;
    case Cut::NeedMore: return ScriptStep::Waiting;
    case Cut::End: CloseScript(); return ScriptStep::Ended;
    // The bad line has not been counted yet. LineError does not return, so no case falls through.
    case Cut::TooLong: ++g_line; LineError("line longer than " + std::to_string(kMaxLineBytes) + " bytes");
    case Cut::Failed: ++g_line; LineError(std::string("cannot read the script: ") + std::strerror(error));
  }
  // Counted before it runs, so that its errors name this line.
  ++g_line;
  Run(line);
  return ScriptStep::Progress;
}

uint64_t ScriptWaitTarget() { return g_waitTarget; }

void SetRunCleanup(void (*cleanup)(bool failed)) { g_cleanup = cleanup; }

// Called from deep inside the program's loop: after the cleanup nothing of
// the program's state is torn down, the process just ends.
void FailRun(const std::string& message) {
  // _Exit flushes no stdio buffers, so output still held would be lost without this.
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", EscapedForMessage(message).c_str());
  std::fflush(stderr);
  if (g_cleanup) g_cleanup(true);
  std::_Exit(2);
}
