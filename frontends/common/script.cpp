// The script interpreter (see script.h for the language).
#include "frontends/common/script.h"
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include "platform/core/automation.h"
#include "platform/core/clock.h"
#include "platform/core/frontend.h"
#include "platform/core/window.h"

namespace {

constexpr int kDefaultDragSteps = 8;
constexpr int kMaxDragSteps = 10000;
constexpr long kMaxWaitMs = 24L * 3600 * 1000;

struct InputEvent {
  bool pointer;
  uint32_t message;  // pointer: WM_LBUTTONDOWN/MOVE/UP
  int x, y;
  uint32_t key;      // key: virtual key, modifiers and character
  LParam modifiers;
  char16_t ch;
  bool text;         // only the character
};

std::unique_ptr<std::ifstream> g_file;
std::istream* g_in = nullptr;
int g_line = 0;
std::string g_path;  // named in every line error
std::deque<InputEvent> g_pending;
uint64_t g_waitTarget = UINT64_MAX;
void (*g_cleanup)() = nullptr;

// Control bytes of a bad line are shown as \xNN, so they cannot cut or
// garble the message.
std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    out += c < 0x20 || c == 0x7F ? std::string(hex) : std::string(1, char(c));
  }
  return out;
}

[[noreturn]] void LineError(const std::string& message) {
  FailRun("script:" + std::to_string(g_line) + ": " + Printable(message) + " (in " + g_path + ")");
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

struct NamedKey {
  const char* name;
  uint32_t vk;
  char16_t ch;
};
constexpr NamedKey kNamedKeys[] = {
    {"escape", VK_ESCAPE, 27}, {"esc", VK_ESCAPE, 27},   {"return", VK_RETURN, u'\r'},
    {"enter", VK_RETURN, u'\r'}, {"backspace", VK_BACK, 8}, {"tab", VK_TAB, 9},
    {"space", ' ', u' '},      {"delete", VK_DELETE, 0}, {"left", VK_LEFT, 0},
    {"right", VK_RIGHT, 0},    {"up", VK_UP, 0},          {"down", VK_DOWN, 0},
};

// ctrl+letter is a command key: it makes no character, as on the device.
void Key(const std::string& combo) {
  LParam mods = 0;
  std::string rest = combo;
  for (size_t plus; (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size();) {
    std::string mod = rest.substr(0, plus);
    if (mod == "ctrl") mods |= kModCtrl;
    else if (mod == "shift") mods |= kModShift;
    else if (mod == "alt") mods |= kModAlt;
    else LineError("unknown modifier '" + mod + "' in '" + combo + "'");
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
  } else {
    for (const NamedKey& k : kNamedKeys)
      if (rest == k.name) vk = k.vk, ch = k.ch;
    if (!vk) LineError("unknown key '" + rest + "'");
  }
  if (mods & (kModCtrl | kModAlt)) ch = 0;
  g_pending.push_back({false, 0, 0, 0, vk, mods, ch, false});
}

// UTF-8 to UTF-16; a malformed byte sequence is a script error.
std::u16string Utf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0 || (n > 0 && i + n >= s.size())) LineError("text is not valid UTF-8");
    uint32_t cp = n == 0 ? c : c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
      unsigned char d = s[i + k];
      if ((d >> 6) != 2) LineError("text is not valid UTF-8");
      cp = (cp << 6) | (d & 0x3F);
    }
    i += n + 1;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  }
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
  if (path == "-") {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) LineError("cannot write the state to standard output");
    return;
  }
  std::ofstream out(path);
  out << text;
  out.close();
  if (!out) LineError("cannot write " + path);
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
  } else {
    LineError("unknown command '" + command + "'");
  }
}

void Inject(const InputEvent& e) {
  if (e.pointer) InjectPointer(e.message, e.x, e.y);
  else if (e.text) InjectText(std::u16string(1, e.ch));
  else InjectKey(e.key, e.modifiers, e.ch);
}

}  // namespace

bool OpenScript(const std::string& path, std::string* error) {
  g_line = 0;
  g_path = path == "-" ? "standard input" : path;
  g_pending.clear();
  g_waitTarget = UINT64_MAX;
  if (path == "-") {
    g_file.reset();
    g_in = &std::cin;
    return true;
  }
  g_file = std::make_unique<std::ifstream>(path);
  if (!*g_file) {
    *error = "cannot read script " + path;
    g_file.reset();
    g_in = nullptr;
    return false;
  }
  g_in = g_file.get();
  return true;
}

bool ScriptOpen() { return g_in != nullptr; }

ScriptStep StepScript() {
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
  std::string line;
  if (!g_in || !std::getline(*g_in, line)) {
    g_in = nullptr;
    return ScriptStep::Ended;
  }
  ++g_line;
  Run(line);
  return ScriptStep::Progress;
}

uint64_t ScriptWaitTarget() { return g_waitTarget; }

void SetRunCleanup(void (*cleanup)()) { g_cleanup = cleanup; }

// Called from deep inside the program's loop: after the cleanup nothing of
// the program's state is torn down, the process just ends.
void FailRun(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  if (g_cleanup) g_cleanup();
  std::_Exit(2);
}
