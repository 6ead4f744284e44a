// The front ends' shared kit: which entry of a front-end table runs, and the
// one table of named keys the page, the window and the script agree on.
#include <gtest/gtest.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "frontends/common/frontend_main.h"
#include "frontends/common/keys.h"
#include "platform/wave/wave_backend.h"

namespace {

std::string g_opened;

bool StartNoWave(const WaveOptions&, std::string*) { return true; }
void StopNoWave() {}
const WaveDriver kNoWave = {StartNoWave, StopNoWave};

void Idle() {}
// The open callback gets only the options and a string pointer, nothing that says which front end
// it belongs to, so each name makes a function of its own.
template <const char* name>
bool Open(const FrontEndOptions&, std::string*) {
  g_opened = name;
  return true;
}
int ListDevices() { return 3; }

// Named arrays, because a string literal cannot be a template argument.
constexpr char kWindowName[] = "window", kHeadlessName[] = "headless";
const FrontEnd kWindow = {.name = kWindowName,
                          .clock = ClockKind::Real,
                          .open = Open<kWindowName>,
                          .idle = Idle,
                          .wave = &kNoWave,
                          .listAudioDevices = ListDevices};
// Leaves listAudioDevices unset; the last case below relies on that to get its message and exit
// code 2.
const FrontEnd kHeadless = {.name = kHeadlessName,
                            .clock = ClockKind::Virtual,
                            .open = Open<kHeadlessName>,
                            .idle = Idle,
                            .wave = &kNoWave};

void Setup() {}
int Run() { return 7; }
const ProgramEntry kProgram = {Setup, Run};

TEST(FrontEndTable, TheOptionsChooseAnEntryByNameOrSayWhatTheBuildLacks) {
  struct Case {
    std::vector<const FrontEnd*> table;
    std::vector<std::string> args;
    int code;
    // An empty opened means that no front end's open ran; an empty message leaves stderr
    // unchecked.
    std::string opened, message;
  };
  // The first two cases put the entry that should not run first in the table, so taking simply the
  // first entry would fail both.
  const Case cases[] = {
      {{&kHeadless, &kWindow}, {}, 7, "window", ""},
      {{&kWindow, &kHeadless}, {"--headless"}, 7, "headless", ""},
      {{&kHeadless},
       {},
       2,
       "",
       "no display found; to run without one use: zelvatro --headless --script FILE"},
      {{&kWindow}, {"--headless"}, 2, "", "this build has no headless front end"},
      {{&kHeadless, &kWindow}, {"--list-audio-devices"}, 3, "", ""},
      {{&kHeadless}, {"--list-audio-devices"}, 2, "", "this build has no sound devices to list"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"zelvatro"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    // The pointers lead into the strings of words, so words must not change from here on. The
    // closing null stands where main's argv has one and is not counted in the size passed.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    g_opened.clear();
    testing::internal::CaptureStderr();
    int code = 0;
    // The table is passed as a braced list, whose length is fixed when compiling, so each length
    // needs a call of its own. A case must have one or two entries.
    switch (c.table.size()) {
      case 1: code = RunFrontEnd(int(words.size()), argv.data(), kProgram, {c.table[0]}); break;
      default: code = RunFrontEnd(int(words.size()), argv.data(), kProgram, {c.table[0], c.table[1]}); break;
    }
    std::string err = testing::internal::GetCapturedStderr();
    std::string what = c.args.empty() ? "(no options)" : c.args[0];
    EXPECT_EQ(code, c.code) << what << ": " << err;
    EXPECT_EQ(g_opened, c.opened) << what;
    if (!c.message.empty()) {
      // Compares the whole of stderr, so any extra line fails the case too.
      EXPECT_EQ(err, "zelvatro: " + c.message + "\n") << what;
    }
  }
}

// The page sends a named key as its number; the script names it. Both must
// land on the same key.
TEST(NamedKeys, ThePageNumbersAndTheScriptNamesMeetInOneTable) {
  std::ifstream in(std::string(ZELVATRO_SOURCE_DIR) + "/frontends/web/page/zelvatro-screen.js");
  ASSERT_TRUE(in);
  std::string page(std::istreambuf_iterator<char>(in), {});
  // Read without std::regex, whose inlined code GCC warns about under the sanitizers.
  const std::string open = "const namedKeys = {";
  // The table ends at the first closing brace, so its entries must not contain one. If the opening
  // text is not found, the search for the brace starts past the end and fails as well.
  const size_t from = page.find(open), to = page.find('}', from);
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
  // Maps the page's name for a key to the script's; a key added to the page needs a line here too.
  const std::map<std::string, std::string> scriptName = {
      {"Enter", "return"},     {"Backspace", "backspace"}, {"Tab", "tab"},
      {"Escape", "escape"},    {"Delete", "delete"},       {"ArrowLeft", "left"},
      {"ArrowRight", "right"}, {"ArrowUp", "up"},          {"ArrowDown", "down"},
  };
  std::istringstream entries(page.substr(from + open.size(), to - from - open.size()));
  size_t seen = 0;
  for (std::string entry; std::getline(entries, entry, ',');) {
    std::istringstream words(entry);  // "Name: number", or the space after the last comma
    std::string name;
    int number = 0;
    if (!(words >> name)) continue;
    // The colon must touch the name and a space must follow it: "Tab: 5" reads as "Tab:" and 5,
    // but "Tab:5" would be read as one word and fail.
    ASSERT_TRUE(name.size() > 1 && name.back() == ':' && words >> number) << entry;
    name.pop_back();
    ASSERT_TRUE(scriptName.count(name)) << name;
    EXPECT_EQ(NamedKeyCalled(scriptName.at(name)), NamedKey(number)) << name;
    ++seen;
  }
  // Catches a key that is in the map but gone from the page, which the loop alone would not
  // notice.
  EXPECT_EQ(seen, scriptName.size());
  // The other names of two keys, and what a key makes.
  EXPECT_EQ(NamedKeyCalled("enter"), NamedKey::Return);
  EXPECT_EQ(NamedKeyCalled("esc"), NamedKey::Escape);
  EXPECT_EQ(NamedKeyCalled("space"), NamedKey::None);  // a plain key
  EXPECT_EQ(NamedKeyStroke(NamedKey::Return).ch, u'\r');
  // An arrow key makes no character, so its stroke carries 0.
  EXPECT_EQ(NamedKeyStroke(NamedKey::Left).ch, 0);
}

}  // namespace
