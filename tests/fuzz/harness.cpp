// The in-process session driver (harness.h). Every event is also written as a
// line of the front end's script language, so a failing session can be
// replayed with `zelvatro --headless --script FILE`.
#include "tests/fuzz/harness.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "app/app.h"
#include "state/model.h"
#include "state/shared.h"
#include "state/layout.h"
#include "state/interaction.h"
#include "platform/core/automation.h"
#include "platform/core/clock.h"
#include "platform/ui/controls.h"
#include "platform/core/frontend.h"
#include "platform/core/resources.h"
#include "platform/wave/wave_backend.h"
#include "platform/core/window.h"
#include "resources/ids.h"
#include "resources/resources.h"
#include "platform/wave/wave_virtual.h"

using nlohmann::json;

namespace {

// One idle hook drives a whole session: each call beats the heartbeat, checks the module table,
// then takes one step and returns to the program. That step injects one queued message, moves the
// clock towards a wait, chooses a new event or works on closing down. Event builders only fill
// g_queue or set g_waitTarget and log a script line, so the table is also checked between the
// press, moves and release of a drag. State lives in globals; the watchdog thread shares the log
// under g_logLock and follows the session through atomics. PrepareFuzzProcess comes before
// RunFuzzSession, which tears the platform down at its end.
constexpr size_t kRecentEvents = 30;
constexpr int kMaxWaitMs = 1500;
constexpr int kMaxDragSteps = 8;
constexpr int kMaxCloseAttempts = 40;
constexpr int kHangSeconds = 60;
constexpr int kDoneX = 225, kDoneY = 13;  // the full-screen dialogs' Done button
constexpr int kConnectorReach = 4;        // from the icon's edge to a marker's middle

// One low-level message. The kind decides which fields count: Pointer reads message, x and y; Key
// reads vk, mods and ch; Text reads ch alone. The rest are filled with zero.
struct Injection {
  enum Kind { Pointer, Key, Text } kind;
  uint32_t message;
  int x, y;
  uint32_t vk;
  LParam mods;
  char16_t ch;
};

ChoiceSource* g_source = nullptr;
uint64_t g_maxEvents = 0;
std::deque<Injection> g_queue;
// A time on the ClockNow scale; UINT64_MAX means that no wait is pending.
uint64_t g_waitTarget = UINT64_MAX;
// Once g_closing is set, FuzzIdle starts no further random event. g_closePosted keeps WM_CLOSE
// from being posted twice.
bool g_closing = false, g_closePosted = false;
int g_closeAttempts = 0;
FuzzTally g_tally;
// The table as the previous Observe saw it; tallies come from the difference.
int32_t g_lastCount = 0, g_lastMic = -1, g_lastLinks = 0;
void (*g_eventObserver)() = nullptr;
bool g_keepModules = false;

// The whole session as a script, and the heartbeat the watchdog reads.
std::mutex g_logLock;
std::string g_script;
std::deque<std::string> g_recent;
std::atomic<uint64_t> g_heartbeat{0};
std::atomic<bool> g_sessionOver{false};

// Lines are logged when an event is queued, not when it is injected, so after a failure the last
// line may have been delivered only in part.
void Log(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_logLock);
  g_script += line + "\n";
  g_recent.push_back(line);
  if (g_recent.size() > kRecentEvents) g_recent.pop_front();
}

// Writes the session so far where ZELVATRO_FUZZ_SCRIPT says (or /tmp) and
// prints the fault with the last events. Caller holds g_logLock.
void ReportLocked(const std::string& fault) {
  const char* env = std::getenv("ZELVATRO_FUZZ_SCRIPT");
  std::string path = env && *env ? env : "/tmp/zelvatro_fuzz_failure.zvs";
  std::ofstream(path) << g_script;
  std::fprintf(stderr, "\nFUZZ FAILURE after %llu events: %s\nlast events:\n",
               (unsigned long long)g_tally.events, fault.c_str());
  for (const std::string& e : g_recent) std::fprintf(stderr, "  %s\n", e.c_str());
  std::fprintf(stderr, "whole session as a script: %s\n", path.c_str());
}

// The lock is released before abort, which ends the process as a crash that a fuzzer or test
// runner notices.
[[noreturn]] void Fail(const std::string& fault) {
  {
    std::lock_guard<std::mutex> lock(g_logLock);
    ReportLocked(fault);
  }
  std::abort();
}

// --- Invariants ---------------------------------------------------------------

struct KindShape {
  uint16_t iconId;
  uint32_t inputs, outputs;
};
// The slot counts a record must have for its kind. A kind without a row is reported as unknown, so
// a new module kind needs one here.
constexpr KindShape kKinds[] = {
    {IDI_SPEAKER, 1, 0}, {IDI_ADDER, 2, 1},  {IDI_OSCILLATOR, 0, 1}, {IDI_MULTIPLIER, 2, 1},
    {IDI_NOISE, 0, 1},   {IDI_VOLUME, 1, 1}, {IDI_MICROPHONE, 0, 1},
};

const KindShape* Shape(uint16_t iconId) {
  for (const KindShape& k : kKinds)
    if (k.iconId == iconId) return &k;
  return nullptr;
}

std::string At(int32_t i) { return "module " + std::to_string(i) + ": "; }

// A link is stored at both ends and the two must agree: when module 1 feeds module 4, an input of
// 4 holds 1 and outputs[0] of 1 holds 4. A value of -1 marks a free slot. Indices are
// range-checked before they are used to reach another record.
std::string CheckLinks(int32_t i) {
  const Module& m = g_modules[i];
  for (uint32_t k = 0; k < m.inputCount; ++k) {
    int32_t s = m.inputs[k];
    if (s == -1) continue;
    if (s < 0 || s >= g_moduleCount) return At(i) + "input names record " + std::to_string(s);
    if (s == i) return At(i) + "input names itself";
    // The Speaker has no output, so it cannot be a source. This has to come before its outputs[0]
    // is read as a link.
    if (s == 0) return At(i) + "input names the Speaker";
    if (g_modules[s].outputs[0] != i)
      return At(i) + "input " + std::to_string(k) + " names " + std::to_string(s) + " whose output names " +
             std::to_string(g_modules[s].outputs[0]);
  }
  if (m.outputCount == 0) return "";
  // No kind in kKinds has more than one output, so slot 0 is the whole story.
  int32_t d = m.outputs[0];
  if (d == -1) return "";
  if (d < 0 || d >= g_moduleCount) return At(i) + "output names record " + std::to_string(d);
  if (d == i) return At(i) + "output names itself";
  // All inputs are counted instead of stopping at the first match, because a source wired into
  // both inputs of an Adder (2 holders) is as broken as one that no input holds (0).
  int holders = 0;
  for (uint32_t k = 0; k < g_modules[d].inputCount; ++k) holders += g_modules[d].inputs[k] == i;
  if (holders != 1)
    return At(i) + "output names " + std::to_string(d) + ", which holds it in " + std::to_string(holders) +
           " inputs";
  return "";
}

// What param means depends on the kind: frequency, level or zoom. Kinds without a test here may
// hold any value.
std::string CheckParameters(int32_t i) {
  const Module& m = g_modules[i];
  auto outside = [&](const char* what, int32_t v) {
    return At(i) + what + " " + std::to_string(v) + " out of range";
  };
  if (m.iconId == IDI_OSCILLATOR) {
    // The upper bound is half the sample rate: 11025 at 22050. The casts keep the comparison
    // signed, so a negative frequency counts as too low.
    if (m.param < int32_t(g_minFrequency) || m.param > int32_t(g_sampleRate / 2))
      return outside("frequency", m.param);
    if (m.phase < 0 || m.phase > 360) return outside("phase", m.phase);
    if (m.waveform < 1 || m.waveform > 3) return outside("waveform", m.waveform);
  }
  if (m.iconId == IDI_VOLUME && (m.param < 0 || m.param > 100)) return outside("level", m.param);
  if (m.iconId == IDI_SPEAKER && m.param != 1 && m.param != 8 && m.param != 32)
    return outside("zoom", m.param);
  return "";
}

// Returns the first fault of one record and adds to *mics for the caller. Slot counts are compared
// with the kind first, since CheckLinks uses inputCount as its loop bound.
std::string CheckRecord(int32_t i, int* mics) {
  const Module& m = g_modules[i];
  const KindShape* shape = Shape(m.iconId);
  if (!shape) return At(i) + "unknown kind " + std::to_string(m.iconId);
  if (i > 0 && m.iconId == IDI_SPEAKER) return At(i) + "a second Speaker";
  if (m.inputCount != shape->inputs || m.outputCount != shape->outputs)
    return At(i) + "slot counts do not match its kind";
  if (!m.samples) return At(i) + "no sample block";
  if (m.rect[kRight] - m.rect[kLeft] != kIconSize || m.rect[kBottom] - m.rect[kTop] != kIconSize)
    return At(i) + "icon square is not 16 by 16";
  if (m.iconId == IDI_MICROPHONE) {
    ++*mics;
    // g_micModule can equal one index only, so a second Microphone fails here as well.
    if (g_micModule != i) return At(i) + "Microphone, but g_micModule is " + std::to_string(g_micModule);
  }
  std::string fault = CheckLinks(i);
  return fault.empty() ? CheckParameters(i) : fault;
}

// Counts wired inputs only; counting outputs too would take each link twice.
int32_t CountLinks() {
  int32_t links = 0;
  for (int32_t i = 0; i < g_moduleCount; ++i)
    for (uint32_t k = 0; k < g_modules[i].inputCount; ++k) links += g_modules[i].inputs[k] != -1;
  return links;
}

// --- Events -------------------------------------------------------------------

int Pick(int n) { return g_source->Pick(n); }
// Both ends are included: Between(-2, 2) is -2 + Pick(5), which gives -2 to 2.
int Between(int low, int high) { return low + Pick(high - low + 1); }

void QueuePointer(uint32_t message, int x, int y) {
  g_queue.push_back({Injection::Pointer, message, x, y, 0, 0, 0});
}

struct Point {
  int x, y;
};
// Callers clamp before they queue and log, so the script holds the coordinates that were really
// injected.
Point Clamp(Point p) {
  p.x = p.x < 0 ? 0 : p.x >= kScreenWidth ? kScreenWidth - 1 : p.x;
  p.y = p.y < 0 ? 0 : p.y >= kScreenHeight ? kScreenHeight - 1 : p.y;
  return p;
}
std::string Xy(Point p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

void Tap(Point p) {
  p = Clamp(p);
  QueuePointer(WM_LBUTTONDOWN, p.x, p.y);
  QueuePointer(WM_LBUTTONUP, p.x, p.y);
  Log("tap " + Xy(p));
}

void Drag(Point a, Point b, int steps) {
  a = Clamp(a);
  b = Clamp(b);
  QueuePointer(WM_LBUTTONDOWN, a.x, a.y);
  // Multiplying before dividing matters: i / steps alone would be 0 until the last step. From x 10
  // to 21 in 4 steps the moves go to 12, 15, 18 and 21, so the last one lands exactly on b.
  for (int i = 1; i <= steps; ++i)
    QueuePointer(WM_MOUSEMOVE, a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps);
  QueuePointer(WM_LBUTTONUP, b.x, b.y);
  Log("drag " + Xy(a) + " " + Xy(b) + " " + std::to_string(steps));
}

// Rectangles are left, top, right, bottom, with right and bottom outside: left 10 and right 30
// give x from 10 to 29. An empty one yields its top left corner, as there is no range to draw
// from.
Point InRect(const json& r) {
  int l = r[0], t = r[1], right = r[2], b = r[3];
  if (right <= l || b <= t) return {l, t};
  return {Between(l, right - 1), Between(t, b - 1)};
}

bool Inside(Point p, const json& r) {
  return p.x >= r[0].get<int>() && p.x < r[2].get<int>() && p.y >= r[1].get<int>() && p.y < r[3].get<int>();
}

// A point on or near a module: its middle, its output connector or an input.
Point NearModule() {
  const Module& m = g_modules[Pick(g_moduleCount)];
  // Module squares are relative to the diagram, so a screen y needs the bar height and the
  // diagram's top added; x needs no shift.
  int top = kTopBarHeight + g_diagramTop;
  int cy = top + (m.rect[kTop] + m.rect[kBottom]) / 2;
  int jitter = Between(-2, 2);
  // For a square from 100,40 to 116,56 the aims are the output at 120,48, the inputs at 96,44 and
  // 96,52, and the middle at 108,48, with y still relative to top. Up to 2 pixels of jitter are
  // added each way. The kind is not looked at, so a connector the module lacks may be aimed at
  // too.
  switch (Pick(4)) {
    case 0: return {m.rect[kRight] + kConnectorReach + jitter, cy + Between(-2, 2)};
    case 1: return {m.rect[kLeft] - kConnectorReach + jitter, cy - kConnectorReach + Between(-2, 2)};
    case 2: return {m.rect[kLeft] - kConnectorReach + jitter, cy + kConnectorReach + Between(-2, 2)};
    default: return {(m.rect[kLeft] + m.rect[kRight]) / 2 + jitter, cy + Between(-2, 2)};
  }
}

Point InDiagram() {
  int top = kTopBarHeight + g_diagramTop;
  return {Pick(kScreenWidth), top + Pick(g_diagramHeight)};
}
Point Anywhere() { return {Pick(kScreenWidth), Pick(kScreenHeight)}; }

// A visible control of the open panel, or the panel strip itself.
Point InPanel(const json& state) {
  std::vector<json> controls;
  // The snapshot holds window handles as numbers, hence the cast. With no panel open nothing
  // matches and the strip is tapped.
  for (const json& w : state["windows"])
    if (g_panel && w["parent"] == json(uintptr_t(g_panel)) && w["visible"] == true)
      controls.push_back(w["rect"]);
  // A quarter of the picks go to the strip even when there are controls. A panel height of 0 is
  // replaced by 1 to keep the range from being empty.
  if (controls.empty() || Pick(4) == 0)
    return {Pick(kScreenWidth), kTopBarHeight + Pick(g_panelHeight > 0 ? g_panelHeight : 1)};
  return InRect(controls[Pick(int(controls.size()))]);
}

void ToolbarTap(const json& state);

// An add command, then the new module dragged from the middle of the diagram
// to a free-looking spot, as a user makes room before wiring.
void AddAndPlace(const json& state) {
  // Without a menu bar in the snapshot, bar is a null value; looping over it does nothing and the
  // fallback to ToolbarTap follows.
  const json& bar = state.contains("menubar") ? state["menubar"] : json();
  std::vector<json> adds;
  for (const json& b : bar)
    if (b["command"] != 0 && b["command"] != ID_DELETE && b["command"] != IDM_CONTROL) adds.push_back(b);
  if (adds.empty()) return ToolbarTap(state);
  Tap(InRect(adds[Pick(int(adds.size()))]["rect"]));
  int top = kTopBarHeight + g_diagramTop;
  // This drag is queued before the add has run, so it cannot look up the new record and has to aim
  // at the diagram's middle.
  Drag({g_diagramWidth / 2, top + g_diagramHeight / 2}, InDiagram(), Between(1, kMaxDragSteps));
}

// A module picked by a tap on its icon, then Delete: keeps the table from
// sitting at its limit.
void SelectAndDelete(const json& state) {
  // The pick may fall on record 0; the invariant check then tells whether the Speaker is still
  // there.
  const Module& m = g_modules[Pick(g_moduleCount)];
  Tap({(m.rect[kLeft] + m.rect[kRight]) / 2,
       kTopBarHeight + g_diagramTop + (m.rect[kTop] + m.rect[kBottom]) / 2});
  for (const json& b : state["menubar"])
    if (b["command"] == ID_DELETE) return Tap(InRect(b["rect"]));
}

// A tap on the middle of a link (highlighting it), then Delete.
void PickLinkAndDelete(const json& state) {
  std::vector<std::pair<int32_t, int32_t>> links;  // destination, source
  for (int32_t n = 0; n < g_moduleCount; ++n)
    for (uint32_t k = 0; k < g_modules[n].inputCount; ++k)
      if (g_modules[n].inputs[k] >= 0) links.push_back({n, g_modules[n].inputs[k]});
  if (links.empty()) return SelectAndDelete(state);
  auto [n, src] = links[Pick(int(links.size()))];
  const Module &d = g_modules[n], &s = g_modules[src];
  int top = kTopBarHeight + g_diagramTop;
  // Halfway between the source's right edge and the destination's left edge, at the mean of their
  // middles. A source with right edge 60 and middle 40 and a destination with left edge 120 and
  // middle 80 give 90,60 plus top.
  Tap({(d.rect[kLeft] + s.rect[kRight]) / 2,
       top + ((d.rect[kTop] + d.rect[kBottom]) / 2 + (s.rect[kTop] + s.rect[kBottom]) / 2) / 2});
  for (const json& b : state["menubar"])
    if (b["command"] == ID_DELETE) return Tap(InRect(b["rect"]));
}

void ToolbarTap(const json& state) {
  const json& bar = state.contains("menubar") ? state["menubar"] : json();
  if (!bar.is_array() || bar.empty()) return Tap({Pick(kScreenWidth), Between(294, 319)});
  const json& button = bar[Pick(int(bar.size()))];
  Tap(InRect(button["rect"]));
}

// The script's word for a key, its virtual-key code and the character it types, 0 when it types
// none.
struct KeyName {
  const char* name;
  uint32_t vk;
  char16_t ch;
};
constexpr KeyName kKeys[] = {
    {"return", VK_RETURN, u'\r'}, {"escape", VK_ESCAPE, 27}, {"backspace", VK_BACK, 8},
    {"tab", VK_TAB, 9},           {"space", ' ', u' '},      {"delete", VK_DELETE, 0},
    {"left", VK_LEFT, 0},         {"right", VK_RIGHT, 0},    {"up", VK_UP, 0},
    {"down", VK_DOWN, 0},
};

void KeyPress(uint32_t vk, LParam mods, char16_t ch, const std::string& name) {
  g_queue.push_back({Injection::Key, 0, 0, 0, vk, mods, ch});
  Log("key " + name);
}

// Named keys, digits, letters and Ctrl+A; never Ctrl+Q, which ends the run.
void RandomKey() {
  // With ten named keys there are 13 choices: 0 to 9 are the table, 10 is Ctrl+A, 11 a digit and
  // 12 a letter.
  int choice = Pick(int(std::size(kKeys)) + 3);
  if (choice < int(std::size(kKeys))) {
    const KeyName& k = kKeys[choice];
    return KeyPress(k.vk, 0, k.ch, k.name);
  }
  if (choice == int(std::size(kKeys))) return KeyPress('A', kModCtrl, 0, "ctrl+a");
  char c = choice == int(std::size(kKeys)) + 1 ? char('0' + Pick(10)) : char('a' + Pick(26));
  if (c == 'q') c = 'p';
  // Virtual-key codes of letters are those of the capitals, while the typed character stays small.
  // Digits pass toupper unchanged.
  KeyPress(uint32_t(std::toupper(c)), 0, char16_t(c), std::string(1, c));
}

// One character in two encodings: UTF-8 for the script line, UTF-16 units for injection. An unused
// second unit is 0 and is skipped.
struct Glyph {
  const char* utf8;
  char16_t units[2];
};
constexpr Glyph kGlyphs[] = {
    {"0", {u'0'}},
    {"1", {u'1'}},
    {"5", {u'5'}},
    {"9", {u'9'}},
    {"x", {u'x'}},
    {"-", {u'-'}},
    {".", {u'.'}},
    {"\xc3\xa9", {u'\u00e9'}},
    {"\xf0\x9d\x84\x9e", {0xD834, 0xDD1E}},
};

// Mostly numbers (the panels' boxes take digits), sometimes other characters.
void RandomText() {
  std::string utf8;
  int length = Pick(3) == 0 ? Between(8, 14) : Between(1, 4);
  for (int i = 0; i < length; ++i) {
    // The digits must stay the first four entries: two picks in three draw from those alone, the
    // rest from all nine. About 81 in 100 characters are therefore digits.
    const Glyph& g = Pick(3) ? kGlyphs[Pick(4)] : kGlyphs[Pick(int(std::size(kGlyphs)))];
    utf8 += g.utf8;
    // Each unit is a message of its own, so a surrogate pair arrives in two halves with an idle
    // call between them.
    for (char16_t u : g.units)
      if (u) g_queue.push_back({Injection::Text, 0, 0, 0, 0, 0, u});
  }
  Log("type " + utf8);
}

void Wait() {
  // Two waits in three stay below 300 ms; the others may reach kMaxWaitMs. Only the target is set
  // here, and FuzzIdle steps the clock to it.
  int ms = Pick(3) ? Pick(300) : Pick(kMaxWaitMs + 1);
  g_waitTarget = ClockNow() + uint64_t(ms);
  Log("wait " + std::to_string(ms));
}

bool MenuOpen(const json& state) {
  return state.contains("menu") && state["menu"].is_array() && !state["menu"].empty();
}

// Inside the open menu: About, or anywhere but Exit, or Escape.
void MenuEvent(const json& state) {
  // Points into the caller's snapshot, so it is valid only as long as state is.
  const json* exitItem = nullptr;
  for (const json& item : state["menu"])
    if (item.value("text", "") == "Exit") exitItem = &item["rect"];
  // Choice 0 in a menu without an About item falls through to the random point below.
  int choice = Pick(3);
  if (choice == 0) {
    for (const json& item : state["menu"])
      if (item.value("text", "") == "About") return Tap(InRect(item["rect"]));
  }
  if (choice == 1) return KeyPress(VK_ESCAPE, 0, 27, "escape");
  Point p = Anywhere();
  // Exit would end the program before its events are used up, so such a point is moved to the
  // middle of the panel strip.
  if (exitItem && Inside(p, *exitItem)) p.y = kTopBarHeight + g_panelHeight / 2;
  Tap(p);
}

// What a user does to get rid of a box or dialog.
void CloseModal(const json& modal) {
  // Counts attempts: a dialog that needs two tries is counted twice.
  ++g_tally.modalsClosed;
  if (modal.value("kind", "") == "messagebox") return KeyPress(VK_RETURN, 0, u'\r', "return");
  Tap({kDoneX, kDoneY});
}

// The toolbar's Microphone button: the one module that leaves the patch whole.
void AddMicrophoneOrTapPanel(const json& state) {
  for (const json& b : state["menubar"])
    if (b["command"] == ID_ADD_MICROPHONE && g_micModule == -1) return Tap(InRect(b["rect"]));
  Tap(InPanel(state));
}

void NextEvent() {
  // Taken afresh for each event. The queue is empty by now, so the snapshot follows the last
  // event's messages.
  json state = CollectState();
  if (MenuOpen(state)) return MenuEvent(state);
  // Two times in three an open box is left standing and gets ordinary events, which tries the
  // program's handling of input behind it.
  if (!state["modal"].is_null() && Pick(3) == 0) return CloseModal(state["modal"]);
  int kind = Pick(26);
  if (g_keepModules && (kind == 10 || kind == 16 || kind == 17 || kind == 18 || kind > 23)) {
    if (kind == 18) return AddMicrophoneOrTapPanel(state);
    // Lands in 11 to 15, the panel's taps and drags: 10 becomes 11, 16 becomes 12, 17 becomes 13,
    // 24 becomes 15 and 25 becomes 11.
    kind = 11 + kind % 5;  // a tap or a drag in the panel instead
  }
  // The number of labels is the weight: four labels make 4 chances in 26, and default takes 24 and
  // 25.
  switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3: return Tap(NearModule());
    case 4:
    case 5:
    case 6:
    case 7: return Drag(NearModule(), NearModule(), Between(1, kMaxDragSteps));
    case 8:
    case 9: return Drag(NearModule(), Pick(4) ? InDiagram() : Anywhere(), Between(1, kMaxDragSteps));
    case 10: return Pick(2) ? Tap(InDiagram()) : SelectAndDelete(state);
    case 11:
    case 12:
    case 13: return Tap(InPanel(state));
    case 14:
    case 15: {
      Point a = InPanel(state);
      // The end is relative to the start and may lie off the screen; Drag clamps it.
      return Drag(a, {a.x + Between(-60, 60), a.y + Between(-10, 10)}, Between(1, kMaxDragSteps));
    }
    case 16:
    case 17: return ToolbarTap(state);
    case 18: return AddAndPlace(state);
    case 19: return RandomKey();
    case 20: return RandomText();
    case 21:
    case 22: return Wait();
    case 23: return Pick(2) ? Tap({kDoneX, kDoneY}) : Tap(Anywhere());
    default: return PickLinkAndDelete(state);
  }
}

// Closes boxes, dialogs and the menu, then the main window.
void CloseDown() {
  // Takes one step per call. The next idle calls inject what it queued, and it then looks at a
  // fresh snapshot.
  json state = CollectState();
  bool blocked = !state["modal"].is_null() || MenuOpen(state);
  if (blocked && !g_closePosted) {
    // Forty attempts are allowed in all, not per box; the next one fails the session instead of
    // looping for ever.
    if (++g_closeAttempts > kMaxCloseAttempts) Fail("a box, dialog or menu does not close");
    if (MenuOpen(state)) return KeyPress(VK_ESCAPE, 0, 27, "escape");
    return CloseModal(state["modal"]);
  }
  if (!g_closePosted && g_mainWindow && IsWindow(g_mainWindow)) {
    g_closePosted = true;
    PostMessage(g_mainWindow, WM_CLOSE, 0, 0);
    // The script has no window message to post, so the replay ends through the key that closes the
    // program.
    Log("key ctrl+q");
    return;
  }
  // Also reached when the main window is already gone but the idle hook is still being called.
  Fail("the program did not end after its main window was closed");
}

void Inject(const Injection& e) {
  ++g_tally.messages;
  if (e.kind == Injection::Pointer)
    InjectPointer(e.message, e.x, e.y);
  else if (e.kind == Injection::Text)
    InjectText(std::u16string(1, e.ch));
  else
    InjectKey(e.vk, e.mods, e.ch);
}

void Observe() {
  if (!g_modules || g_moduleCount == 0) return;  // the start failed: nothing to check
  if (std::string fault = CheckPatchInvariants(); !fault.empty()) Fail(fault);
  if (g_moduleCount > int32_t(g_tally.maxModules)) g_tally.maxModules = uint64_t(g_moduleCount);
  if (g_moduleCount < g_lastCount) ++g_tally.deletes;
  if (g_micModule != -1 && g_lastMic == -1) ++g_tally.micAdds;
  int32_t links = CountLinks();
  // The module count must be unchanged, so that links which come or go with a module are not taken
  // for new wiring. Several new links between two calls count once.
  if (links > g_lastLinks && g_moduleCount == g_lastCount) ++g_tally.links;
  g_lastCount = g_moduleCount;
  g_lastMic = g_micModule;
  g_lastLinks = links;
}

void FuzzIdle() {
  // Relaxed order is enough: the watchdog only looks for a change and reads no other data on the
  // strength of it.
  g_heartbeat.fetch_add(1, std::memory_order_relaxed);
  Observe();
  if (!g_queue.empty()) {
    Injection e = g_queue.front();
    g_queue.pop_front();
    return Inject(e);
  }
  // Comes after the queue, so a wait starts once earlier messages are out. The hook returns after
  // each step, which lets the program handle what fell due.
  if (g_waitTarget != UINT64_MAX) {
    if (StepClock(g_waitTarget)) g_waitTarget = UINT64_MAX;
    return;
  }
  // A source that runs dry in the middle of an event answers 0 for the rest of it; that event is
  // still played out before closing starts.
  if (!g_closing && g_tally.events < g_maxEvents && !g_source->exhausted) {
    if (g_eventObserver) g_eventObserver();
    ++g_tally.events;
    return NextEvent();
  }
  g_closing = true;
  CloseDown();
}

// Aborts when the program stops coming back to its idle loop.
void Watchdog() {
  uint64_t seen = g_heartbeat.load();
  auto last = std::chrono::steady_clock::now();
  while (!g_sessionOver.load()) {
    // Five looks a second, so joining this thread delays the end of a session by about 200 ms at
    // most. The limit is measured in real time, whatever the program's virtual clock says.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    uint64_t now = g_heartbeat.load();
    if (now != seen) {
      seen = now;
      last = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - last > std::chrono::seconds(kHangSeconds)) {
      // The lock is held until abort, so the session thread cannot add lines while the report is
      // written.
      std::lock_guard<std::mutex> lock(g_logLock);
      ReportLocked("the program has not returned to its message loop for " + std::to_string(kHangSeconds) +
                   " s");
      std::abort();
    }
  }
}

}  // namespace

std::string CheckPatchInvariants() {
  // The pointer and the count come first because the later checks index the table with them.
  if (!g_modules) return "no module table";
  if (g_moduleCount < 1 || g_moduleCount > kMaxModules)
    return "module count " + std::to_string(g_moduleCount) + " outside 1..20";
  if (g_modules[0].iconId != IDI_SPEAKER) return "record 0 is not the Speaker";
  if (g_selected < 0 || g_selected >= g_moduleCount)
    return "selected module " + std::to_string(g_selected) + " is not in the patch";
  int mics = 0;
  for (int32_t i = 0; i < g_moduleCount; ++i)
    if (std::string fault = CheckRecord(i, &mics); !fault.empty()) return fault;
  // The other direction of the test in CheckRecord: an index is set though no record is a
  // Microphone.
  if (mics == 0 && g_micModule != -1)
    return "g_micModule is " + std::to_string(g_micModule) + " without a Microphone";
  // The two indices mean something only while this flag is set; stale values are ignored
  // otherwise. The sign of k is tested before its cast to unsigned.
  if (g_linkSelected) {
    int32_t m = g_selLinkModule, k = g_selLinkInput;
    if (m < 0 || m >= g_moduleCount || k < 0 || uint32_t(k) >= g_modules[m].inputCount ||
        g_modules[m].inputs[k] == -1)
      return "highlighted link " + std::to_string(m) + "/" + std::to_string(k) + " is not a wired input";
  }
  return "";
}

void SetEventObserver(void (*observe)()) { g_eventObserver = observe; }
void SetSessionKeepsModules(bool keep) { g_keepModules = keep; }

void PrepareFuzzProcess(const std::string& micFile, const std::string& recordFile) {
  // The virtual clock moves as FuzzIdle steps it, so waits do not depend on the machine's speed.
  InitPlatform(ClockKind::Virtual);
  SetProgramResources(ProgramResources());
  RegisterControlClasses();
  std::string error;
  if (!StartWaveBackend(&kVirtualWave, {micFile, recordFile, "", ""}, &error)) Fail(error);
}

uint64_t RunFuzzSession(ChoiceSource* source, uint64_t maxEvents, bool watchdog) {
  g_source = source;
  g_maxEvents = maxEvents;
  g_tally = {};
  // Must be cleared before the watchdog starts, or its loop would end at once.
  g_sessionOver = false;
  std::thread guard;
  if (watchdog) guard = std::thread(Watchdog);
  // Has to be in place before WinMain, which does not return until the program ends.
  SetIdleHook(FuzzIdle);
  WinMain(1);
  // Set before the join, which would otherwise wait for a loop that never ends.
  g_sessionOver = true;
  if (guard.joinable()) guard.join();
  if (const char* path = std::getenv("ZELVATRO_FUZZ_SCRIPT"); path && *path) {
    std::lock_guard<std::mutex> lock(g_logLock);
    std::ofstream(path) << g_script;
  }
  StopWaveBackend();
  ShutdownPlatform();
  return g_tally.events;
}

const FuzzTally& SessionTally() { return g_tally; }

bool WriteTestWav(const std::string& path, size_t samples) {
  std::ofstream out(path, std::ios::binary);
  auto put32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  uint32_t bytes = uint32_t(samples * 2);
  out.write("RIFF", 4);
  // The size field leaves out its own 8 leading bytes: 4 for WAVE, 24 for the format chunk, 8 for
  // the data header, then the samples. 100 samples are 200 bytes and give 236.
  put32(36 + bytes);
  out.write("WAVEfmt ", 8);
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(kWaveRate);
  put32(kWaveRate * 2);
  put16(2);
  put16(16);
  out.write("data", 4);
  put32(bytes);
  // Runs from -30000 to 29700 in steps of 300 and starts again every 200 samples, about 110 times
  // a second. The unsigned arithmetic wraps below zero, and the cast to int16_t brings the
  // negative value back.
  for (size_t i = 0; i < samples; ++i) put16(uint16_t(int16_t((i % 200) * 300 - 30000)));
  return bool(out);
}
