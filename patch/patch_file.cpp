// The .zvp text: written from the module table, read back strictly (a patch
// the editor could not make is refused whole, naming its line).
#include "patch/patch_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "state/shared.h"
#include "audio/audio.h"
#include "state/interaction.h"
#include "state/model.h"
#include "patch/patch.h"
#include "platform/core/memory.h"
#include "platform/core/utf8.h"
#include "platform/core/window.h"
#include "resources/ids.h"

namespace {

constexpr const char* kHeader = "zelvatro-patch";
constexpr int kVersion = 1;
constexpr int32_t kIconHalf = kIconSize / 2;
constexpr int32_t kMaxPhase = 360;
constexpr int32_t kMaxLevel = 100;
constexpr size_t kMaxQuoted = 40;

// The values index kParamNames, so the two lists must keep the same order. kNone marks an empty
// place in a kind's parameter list and has the empty string as its name.
enum Param { kNone, kZoom, kFrequency, kPhase, kWaveform, kLevel };

// Ties a kind's name in the text to its icon and its creation operation. The icon id is the kind's
// identity here: a table record stores no kind, so writing finds the row again from the record's
// iconId.
struct KindInfo {
  const char* name;
  uint16_t iconId;
  void (*add)(int32_t index, int32_t x, int32_t y);
  Param params[3];  // in the order they are written
};

const KindInfo kKinds[] = {
    {"Speaker", IDI_SPEAKER, AddSpeaker, {kZoom, kNone, kNone}},
    {"Oscillator", IDI_OSCILLATOR, AddOscillator, {kFrequency, kPhase, kWaveform}},
    {"Noise", IDI_NOISE, AddNoise, {kNone, kNone, kNone}},
    {"Microphone", IDI_MICROPHONE, AddMicrophone, {kNone, kNone, kNone}},
    {"Volume", IDI_VOLUME, AddVolume, {kLevel, kNone, kNone}},
    {"Adder", IDI_ADDER, AddAdder, {kNone, kNone, kNone}},
    {"Multiplier", IDI_MULTIPLIER, AddMultiplier, {kNone, kNone, kNone}},
};
const char* const kParamNames[] = {"", "zoom", "frequency", "phase", "waveform", "level"};
// Indexed by waveform minus kSine, so the order must follow the waveform constants, which have to
// be consecutive from kSine to kTriangle.
const char* const kWaveforms[] = {"sine", "square", "triangle"};  // from kSine on
constexpr int32_t kZooms[] = {1, 8, 32};

const KindInfo* KindOfIcon(uint16_t iconId) {
  for (const KindInfo& k : kKinds)
    if (k.iconId == iconId) return &k;
  return nullptr;
}

const KindInfo* KindNamed(const std::string& name) {
  for (const KindInfo& k : kKinds)
    if (name == k.name) return &k;
  return nullptr;
}

// The record's field a parameter lives in.
int32_t Field(const Module& m, Param p) {
  // Zoom, frequency and level share the record's param field, as no kind has more than one of
  // them. Only phase and waveform have fields of their own.
  return p == kPhase ? m.phase : p == kWaveform ? m.waveform : m.param;
}

std::string Value(Param p, int32_t v) {
  // The range test keeps the index inside kWaveforms; a value outside it is written as a plain
  // number.
  if (p == kWaveform) return v >= kSine && v <= kTriangle ? kWaveforms[v - kSine] : std::to_string(v);
  return std::to_string(v);
}

// --- Reading -------------------------------------------------------------------

struct ParsedModule {
  // Points into kKinds, which lives for the whole run, so copies of the record stay valid.
  const KindInfo* kind;
  int32_t x, y;
  int32_t fields[3];  // param, phase, waveform
  int line;
};
struct ParsedLink {
  int32_t from, to, slot;
  // Kept because links are checked only after the last line is read, and a refusal must still name
  // the line the link came from.
  int line;
};

struct Refusal {
  int line;
  std::string reason;
};

// A word of the file in a message: quoted, long words cut (at a character's
// start); its bytes are escaped where the message is shown.
std::string Quoted(const std::string& s) {
  // When the cut falls inside a character, the loop below moves it back to that character's first
  // byte. With a three-byte character at bytes 39 to 41, the cut goes from 40 to 39 and the whole
  // character is dropped.
  size_t cut = std::min(s.size(), kMaxQuoted);
  while (cut < s.size() && cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) cut--;
  return "'" + s.substr(0, cut) + (cut < s.size() ? "...'" : "'");
}

int LineOf(const std::string& text, size_t offset) {
  int line = 1;
  for (size_t i = 0; i < offset && i < text.size(); i++)
    if (text[i] == '\n') line++;
  return line;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') i++;
    // Trailing blanks leave start at the end of the line, and this test keeps them from adding an
    // empty word. Callers may therefore read the first character of any word.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A whole number of at most nine digits, no sign.
bool Number(const std::string& word, int32_t* value) {
  // Nine digits reach at most 999999999, which fits in int32_t, so the sum below cannot overflow.
  // A minus sign fails the digit test, so callers never get a negative number.
  if (word.empty() || word.size() > 9) return false;
  int32_t v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

// Checks a whole text without touching the module table. Each line is parsed into modules or
// links, and the links are checked against the modules at the end. The two lists are fit to apply
// only after Read returns true, and they are not cleared between reads, so each text needs a new
// Reader.
class Reader {
 public:
  Reader(const PatchLimits& limits) : limits_(limits) {}

  bool Read(const std::string& text, Refusal* refusal) {
    refusal_ = refusal;
    // Comes first so that an oversized text is neither decoded nor split. ReadPatchFile keeps one
    // byte more than the limit, which is what brings a too long file to this refusal.
    if (text.size() > kMaxPatchFileBytes)
      return Refuse(LineOf(text, kMaxPatchFileBytes),
                    "the file is longer than " + std::to_string(kMaxPatchFileBytes) + " bytes");
    std::u16string decoded;
    // Only the result matters: npos means the text is valid, and otherwise it is the offset used
    // to find the line. The decoded text is dropped and parsing goes on with the bytes.
    size_t bad = Utf8ToUtf16(text, &decoded);
    if (bad != std::string::npos) return Refuse(LineOf(text, bad), "bytes that are not UTF-8");
    int number = 0;
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      // Steps over the newline, so a final newline does not start another line: "a\n" counts as
      // one line. Blank lines in between are numbered, which keeps messages in step with an
      // editor.
      start = end + 1;
      number++;
      if (line.size() > kMaxPatchLineBytes)
        return Refuse(number, "line longer than " + std::to_string(kMaxPatchLineBytes) + " bytes");
      // Accepts files with CRLF line ends. The length check above runs first, so the carriage
      // return counts towards the limit.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!Line(number, line)) return false;
    }
    lastLine_ = number;
    if (!headerSeen_) return Refuse(1, "empty file, not a patch (the first line is 'zelvatro-patch 1')");
    if (modules.empty()) return Refuse(lastLine_, "no Speaker: a patch has the Speaker as its first module");
    return CheckLinks();
  }

  std::vector<ParsedModule> modules;
  std::vector<ParsedLink> links;

 private:
  // Returns false so that a check can refuse and leave in one statement. The first refusal ends
  // the reading, so only one is reported.
  bool Refuse(int line, const std::string& reason) {
    *refusal_ = {line, reason};
    return false;
  }

  bool Header(int number, const std::vector<std::string>& words) {
    headerSeen_ = true;
    if (words.size() == 2 && words[0] == kHeader) {
      // The number is compared, not the word, so "01" passes as version 1. A header with the right
      // first word and another second word gets the version message instead of "not a patch".
      int32_t version;
      if (Number(words[1], &version) && version == kVersion) return true;
      return Refuse(number, "version " + Quoted(words[1]) +
                                " of the patch format; this program reads version " +
                                std::to_string(kVersion));
    }
    return Refuse(number, "not a patch: the first line must be 'zelvatro-patch 1'");
  }

  bool Line(int number, const std::string& line) {
    std::vector<std::string> words = Words(line);
    // Tested before blank lines and comments are skipped, so neither may come before the header.
    if (number == 1) return Header(number, words);
    if (words.empty() || words[0][0] == '#') return true;
    if (words[0] == "module") return Module(number, words);
    if (words[0] == "link") return Link(number, words);
    return Refuse(number,
                  "unknown entry " + Quoted(words[0]) + " (a line is a module, a link or a # comment)");
  }

  bool Range(int number, const char* what, int32_t v, int32_t low, int32_t high) {
    if (v >= low && v <= high) return true;
    return Refuse(number, std::string(what) + " " + std::to_string(v) + " is outside " + std::to_string(low) +
                              ".." + std::to_string(high));
  }

  bool ParamValue(int number, Param p, const std::string& word, int32_t* v) {
    if (p == kWaveform) {
      for (int32_t w = kSine; w <= kTriangle; w++)
        if (word == kWaveforms[w - kSine]) return *v = w, true;
      return Refuse(number, "waveform " + Quoted(word) + " is not sine, square or triangle");
    }
    if (!Number(word, v))
      return Refuse(number, std::string(kParamNames[p]) + " " + Quoted(word) + " is not a whole number");
    switch (p) {
      case kZoom:
        for (int32_t z : kZooms)
          if (*v == z) return true;
        return Refuse(number, "zoom " + std::to_string(*v) + " is not 1, 8 or 32");
      case kFrequency: return Range(number, "frequency", *v, limits_.minFrequency, limits_.maxFrequency);
      case kPhase: return Range(number, "phase", *v, 0, kMaxPhase);
      case kLevel: return Range(number, "level", *v, 0, kMaxLevel);
      default: return true;
    }
  }

  // module INDEX KIND x=X y=Y [the kind's parameters]
  bool Module(int number, const std::vector<std::string>& words) {
    int32_t index;
    if (words.size() < 3 || !Number(words[1], &index))
      return Refuse(number, "a module line is 'module INDEX KIND x=X y=Y ...'");
    if (modules.size() >= size_t(kMaxModules))
      return Refuse(number, "more than " + std::to_string(kMaxModules) + " modules");
    // Numbers must run 0, 1, 2 without gaps, which makes each number in the file equal to its
    // place in the list and later in the table. Links rely on this when they index modules
    // directly.
    if (index != int32_t(modules.size()))
      return Refuse(number, "module " + std::to_string(index) + " out of order: the next is module " +
                                std::to_string(modules.size()));
    const KindInfo* kind = KindNamed(words[2]);
    if (!kind) return Refuse(number, "unknown module kind " + Quoted(words[2]));
    bool speaker = kind->iconId == IDI_SPEAKER;
    if (index == 0 && !speaker) return Refuse(number, "the first module must be the Speaker");
    if (index != 0 && speaker) return Refuse(number, "a second Speaker");
    if (kind->iconId == IDI_MICROPHONE) {
      for (const ParsedModule& m : modules)
        if (m.kind->iconId == IDI_MICROPHONE) return Refuse(number, "a second Microphone");
    }
    // Parameters the kind does not have stay 0, just as AddModuleCommand clears them before it
    // creates a module.
    ParsedModule m{kind, 0, 0, {0, 0, 0}, number};
    bool seen[5] = {};  // x, y, then the kind's three
    for (size_t w = 3; w < words.size(); w++) {
      size_t eq = words[w].find('=');
      if (eq == std::string::npos) return Refuse(number, "expected KEY=VALUE, not " + Quoted(words[w]));
      std::string key = words[w].substr(0, eq), value = words[w].substr(eq + 1);
      // Finds the key's place in seen: x is 0, y is 1 and the kind's parameters follow from 2. For
      // an Oscillator, "phase" is params[1] and gets slot 3; for a Volume it matches nothing,
      // stays -1 and is refused.
      int slot = key == "x" ? 0 : key == "y" ? 1 : -1;
      for (int p = 0; slot < 0 && p < 3; p++)
        if (kind->params[p] != kNone && key == kParamNames[kind->params[p]]) slot = 2 + p;
      if (slot < 0) return Refuse(number, "unknown key " + Quoted(key) + " for a " + kind->name);
      if (seen[slot]) return Refuse(number, "key " + Quoted(key) + " given twice");
      seen[slot] = true;
      if (slot < 2) {
        int32_t v;
        if (!Number(value, &v)) return Refuse(number, key + " " + Quoted(value) + " is not a whole number");
        bool isX = slot == 0;
        int32_t low = isX ? limits_.minX : limits_.minY, high = isX ? limits_.maxX : limits_.maxY;
        if (v < low || v > high)
          return Refuse(number, key + " " + std::to_string(v) + " is outside " + std::to_string(low) + ".." +
                                    std::to_string(high) + ", where the diagram keeps a module");
        (isX ? m.x : m.y) = v;
      } else {
        Param p = kind->params[slot - 2];
        int32_t v;
        if (!ParamValue(number, p, value, &v)) return false;
        // The place depends on the parameter, not on its slot, because Apply copies fields to
        // param, phase and waveform in that order.
        m.fields[p == kPhase ? 1 : p == kWaveform ? 2 : 0] = v;
      }
    }
    if (!seen[0] || !seen[1])
      return Refuse(number, std::string("missing key '") + (seen[0] ? "y" : "x") + "'");
    for (int p = 0; p < 3; p++)
      if (kind->params[p] != kNone && !seen[2 + p])
        return Refuse(number, std::string("missing key '") + kParamNames[kind->params[p]] + "'");
    modules.push_back(m);
    return true;
  }

  // link FROM TO INPUT, checked once every module is known.
  bool Link(int number, const std::vector<std::string>& words) {
    ParsedLink l{0, 0, 0, number};
    if (words.size() != 4 || !Number(words[1], &l.from) || !Number(words[2], &l.to) ||
        !Number(words[3], &l.slot))
      return Refuse(number, "a link line is 'link FROM TO INPUT' (module numbers and the input's number)");
    links.push_back(l);
    return true;
  }

  // Enforces the wiring the table can hold: one link per output and one per input. Unwired inputs
  // and rings of several modules pass, since the evaluator halts the output for those. Two Volumes
  // feeding each other are accepted here, and then RunPasses returns false.
  bool CheckLinks() {
    const int32_t count = int32_t(modules.size());
    std::vector<bool> outputUsed(size_t(count), false);
    std::vector<std::vector<bool>> inputUsed(size_t(count), std::vector<bool>(kMaxSlots, false));
    for (const ParsedLink& l : links) {
      // Only the upper bound needs a test, since Number yields no negatives. It must come before
      // the two lookups below, which index modules with these values.
      for (int32_t end : {l.from, l.to})
        if (end >= count)
          return Refuse(l.line, "link to module " + std::to_string(end) + ", which the patch does not have");
      const KindInfo& from = *modules[size_t(l.from)].kind;
      const KindInfo& to = *modules[size_t(l.to)].kind;
      if (l.from == l.to) return Refuse(l.line, "module " + std::to_string(l.from) + " is linked to itself");
      if (from.iconId == IDI_SPEAKER) return Refuse(l.line, "link from module 0: the Speaker has no output");
      uint32_t inputs = InputCount(to);
      if (uint32_t(l.slot) >= inputs)
        return Refuse(l.line, "link to input " + std::to_string(l.slot) + " of module " +
                                  std::to_string(l.to) + ", a " + to.name + " with " +
                                  std::to_string(inputs) + " input" + (inputs == 1 ? "" : "s"));
      if (outputUsed[size_t(l.from)])
        return Refuse(l.line,
                      "a second link from module " + std::to_string(l.from) + ", which has one output");
      if (inputUsed[size_t(l.to)][size_t(l.slot)])
        return Refuse(
            l.line, "two links into input " + std::to_string(l.slot) + " of module " + std::to_string(l.to));
      outputUsed[size_t(l.from)] = true;
      inputUsed[size_t(l.to)][size_t(l.slot)] = true;
    }
    return true;
  }

  // Must agree with the input counts that the creation operations write into the records; a larger
  // number here would let a link into a slot the module does not use.
  static uint32_t InputCount(const KindInfo& k) {
    switch (k.iconId) {
      case IDI_SPEAKER:
      case IDI_VOLUME: return 1;
      case IDI_ADDER:
      case IDI_MULTIPLIER: return 2;
      default: return 0;
    }
  }

  const PatchLimits& limits_;
  Refusal* refusal_ = nullptr;
  bool headerSeen_ = false;
  int lastLine_ = 0;
};

// --- Applying ------------------------------------------------------------------

void FreeBlocks(int32_t count) {
  // Nulling each pointer keeps a later pass over the same records from freeing a block twice.
  for (int32_t i = 0; i < count; i++) {
    LocalFree(g_modules[i].samples);
    g_modules[i].samples = nullptr;
  }
}

// Rebuilds the table as the editor's own operations make it.
void Apply(const std::vector<ParsedModule>& modules, const std::vector<ParsedLink>& links, int32_t selected) {
  if (IsWindow(g_panel)) DestroyWindow(g_panel);  // it belongs to a record
  g_panel = nullptr;
  // Must be read before g_micModule is reset below, as it is the sign that a capture is running.
  const bool capturing = g_micModule != -1;
  bool wantsMic = false;
  for (const ParsedModule& m : modules) wantsMic |= m.kind->iconId == IDI_MICROPHONE;
  if (capturing && !wantsMic) ResetInput();
  FreeBlocks(g_moduleCount);
  // The count stays 0 until all records and links are in place, so the early return in the loop
  // leaves an empty table and not a half-built one.
  g_moduleCount = 0;
  g_micModule = -1;
  g_linkSelected = false;
  g_selLinkModule = g_selLinkInput = -1;
  g_moveDrag = g_connecting = false;
  const int32_t count = int32_t(modules.size());
  for (int32_t i = 0; i < count; i++) {
    const ParsedModule& p = modules[size_t(i)];
    // A capture that runs already keeps running for the new Microphone.
    if (p.kind->iconId == IDI_MICROPHONE && capturing)
      AddMicrophoneRecord(i, p.x, p.y);
    else
      p.kind->add(i, p.x, p.y);
    if (!g_modules[i].samples) {  // the window is closing with the failure shown
      FreeBlocks(i);
      if (g_micModule == i) g_micModule = -1;
      return;
    }
    Module& m = g_modules[i];
    // Has to follow creation, which writes defaults such as frequency 400 or level 50 that the
    // file's values replace.
    m.param = p.fields[0];
    m.phase = p.fields[1];
    m.waveform = p.fields[2];
  }
  g_modules[0].inputs[0] = -1;  // the Speaker's slots are not cleared at creation
  // Runs after all the records exist, because creating a module sets its slots to -1 and would
  // erase a link made earlier. Both sides are written, as the editing commands expect, and
  // CheckLinks has already proved the indices.
  for (const ParsedLink& l : links) {
    g_modules[l.from].outputs[0] = l.to;
    g_modules[l.to].inputs[l.slot] = l.from;
  }
  g_moduleCount = count;
  if (selected < 0) {  // the main window's creation opens the panel itself
    g_selected = 0;
    return;
  }
  // A selection beyond the new patch falls back to the Speaker: with 3 modules, 5 becomes 0.
  OpenSelectedPanel(selected < count ? selected : 0);
  EvaluatePatch();
  RepaintMainWindow();
}

}  // namespace

// Writes the modules first and then the links, in the form Reader accepts. In the default patch,
// record 1 gives "module 1 Oscillator x=40 y=60 frequency=4 phase=0 waveform=sine".
std::string PatchToText() {
  // Plain appends: a string stream would bring the locale machinery into
  // the web build (a fifth of its code) for a few integers.
  std::string out = std::string(kHeader) + ' ' + std::to_string(kVersion) + '\n';
  for (int32_t i = 0; i < g_moduleCount; i++) {
    const Module& m = g_modules[i];
    const KindInfo* kind = KindOfIcon(m.iconId);
    if (!kind) continue;
    // The record holds the icon's rectangle and the file its centre. Creation at x=40 sets left to
    // 40 + 8 - 16 = 32, and adding 8 here gives 40 again, so a module does not drift when saved
    // and loaded.
    out += "module " + std::to_string(i) + ' ' + kind->name +
           " x=" + std::to_string(m.rect[kLeft] + kIconHalf) +
           " y=" + std::to_string(m.rect[kTop] + kIconHalf);
    for (Param p : kind->params) {
      if (p == kNone) continue;
      out += ' ' + std::string(kParamNames[p]) + '=' + Value(p, Field(m, p));
    }
    out += '\n';
  }
  // Links are taken from the input side alone, so each is written once. The default patch's
  // Multiplier feeding the Speaker gives "link 3 0 0".
  for (int32_t j = 0; j < g_moduleCount; j++) {
    const Module& m = g_modules[j];
    for (uint32_t k = 0; k < m.inputCount && k < uint32_t(kMaxSlots); k++)
      if (m.inputs[k] >= 0)
        out +=
            "link " + std::to_string(m.inputs[k]) + ' ' + std::to_string(j) + ' ' + std::to_string(k) + '\n';
  }
  return out;
}

bool PatchFromText(const std::string& text, const std::string& name, const PatchLimits& limits,
                   std::string* error, int32_t selected) {
  // The whole text is checked before Apply frees anything, so a refused patch leaves the current
  // one as it was. Reader keeps a reference to limits, which must outlive it.
  Reader reader(limits);
  Refusal refusal;
  if (!reader.Read(text, &refusal)) {
    *error = name + ":" + std::to_string(refusal.line) + ": " + refusal.reason;
    return false;
  }
  Apply(reader.modules, reader.links, selected);
  return true;
}

bool ReadPatchFile(const std::string& path, std::string* text, std::string* error) {
  // O_NONBLOCK lets the open of a FIFO return at once, so the type check below can turn it away.
  // That check uses the open descriptor and so concerns the very file that is read.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st;
  int err = fd < 0 ? errno : fstat(fd, &st) != 0 ? errno : 0;
  // A folder, a pipe or a device is no patch file (and a FIFO could block).
  if (!err && !S_ISREG(st.st_mode)) err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  if (err) {
    if (fd >= 0) close(fd);
    *error = path + ": cannot read the patch: " +
             (err == EINVAL ? std::string("not a regular file") : std::string(std::strerror(err)));
    return false;
  }
  text->clear();
  char buffer[8192];
  // Stops soon after the limit is passed, so a huge file is not read to its end.
  while (text->size() <= kMaxPatchFileBytes) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved before close, which may change errno.
      err = errno;
      close(fd);
      *error = path + ": cannot read the patch: " + std::strerror(err);
      return false;
    }
    if (n == 0) break;
    text->append(buffer, size_t(n));
  }
  close(fd);
  // The last read can overshoot by most of a buffer. Keeping exactly one byte over the limit
  // bounds the text and still lets Reader see that it is too long.
  if (text->size() > kMaxPatchFileBytes + 1) text->resize(kMaxPatchFileBytes + 1);
  return true;
}
