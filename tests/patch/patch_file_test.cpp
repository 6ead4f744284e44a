// The patch's text: what is written, what is read back, and every kind of
// file the reader refuses (the table stays as it was).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include "state/shared.h"
#include "state/model.h"
#include "patch/patch.h"
#include "patch/patch_file.h"
#include "table.h"

namespace {

using fakes::TableTest;

// Checks the text form of a patch in both directions against the global module table. Each test
// starts from the default patch built in SetUp, feeds text through Read, and judges the outcome by
// the table, by the error text, or by writing the table out again with PatchToText. The written
// text stands in for a full comparison of the table, so a refused file has to leave PatchToText
// equal to kDefaultText. These limits reappear in the expected messages: x 8..232, y 8..173 and
// frequency 1..11025.
const PatchLimits kLimits = {8, 232, 8, 173, 1, 11025};

// Links read source, destination, input, and are written in order of destination and then input:
// "link 4 3 0" feeds input 0 of module 3 from module 4. The comparisons are byte for byte, so
// module order, key order and link order all matter here.
const char kDefaultText[] =
    "zelvatro-patch 1\n"
    "module 0 Speaker x=220 y=100 zoom=1\n"
    "module 1 Oscillator x=40 y=60 frequency=4 phase=0 waveform=sine\n"
    "module 2 Oscillator x=40 y=140 frequency=600 phase=0 waveform=sine\n"
    "module 3 Multiplier x=150 y=100\n"
    "module 4 Volume x=100 y=60 level=50\n"
    "module 5 Volume x=100 y=140 level=50\n"
    "link 3 0 0\n"
    "link 4 3 0\n"
    "link 5 3 1\n"
    "link 1 4 0\n"
    "link 2 5 0\n";

// Twenty modules, every kind, every parameter away from its default, a ring.
std::string FullPatch() {
  // Module i takes entry (i - 1) % 6, so module 1 is the triangle oscillator, 3 a Volume, 6 the
  // square oscillator, and 7 starts the cycle again.
  const char* kinds[] = {"Oscillator x=8 y=8 frequency=11025 phase=360 waveform=triangle",
                         "Noise x=30 y=20",
                         "Volume x=70 y=40 level=0",
                         "Adder x=90 y=50",
                         "Multiplier x=110 y=60",
                         "Oscillator x=130 y=70 frequency=1 phase=17 waveform=square"};
  // The Speaker sits at the largest x and y that kLimits allows and module 1 at the smallest, so
  // both ends of the ranges are read as valid.
  std::string t = "zelvatro-patch 1\nmodule 0 Speaker x=232 y=173 zoom=32\n";
  // Module 19 would be another oscillator, since 18 % 6 is 0. It becomes the Microphone instead,
  // because a patch may hold one at most. With the Speaker this makes 20 modules, the most a patch
  // may have.
  for (int i = 1; i < 20; i++)
    t += "module " + std::to_string(i) + " " + (i == 19 ? "Microphone x=50 y=30" : kinds[(i - 1) % 6]) + "\n";
  // 4 Adder <- 3 Volume and 19 Microphone; 3 Volume <- 4 Adder (a ring); Speaker <- 5 Multiplier.
  t += "link 5 0 0\nlink 4 3 0\nlink 3 4 0\nlink 19 4 1\nlink 1 5 0\nlink 6 5 1\n";
  return t;
}

class PatchFileTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    BuildDefaultPatch();
  }
  // The name "p.zvp" is only a label for messages, as no file is opened here; it is why the
  // expected errors begin with "p.zvp:".
  bool Read(const std::string& text, std::string* error) {
    return PatchFromText(text, "p.zvp", kLimits, error);
  }
};

TEST_F(PatchFileTest, TheDefaultPatchIsWrittenLineByLine) { EXPECT_EQ(PatchToText(), kDefaultText); }

// Read back, every record is what the editor's own operations make, and the
// text comes out byte for byte again.
TEST_F(PatchFileTest, AFullPatchReadsBackExactly) {
  std::string error, full = FullPatch();
  ASSERT_TRUE(Read(full, &error)) << error;
  EXPECT_EQ(g_moduleCount, 20);
  EXPECT_EQ(g_micModule, 19);
  EXPECT_EQ(g_selected, 0);
  // This holds only because FullPatch lists its keys and links in the order the writer uses.
  EXPECT_EQ(PatchToText(), full);
  const Module& osc = g_modules[1];
  EXPECT_EQ(osc.param, 11025);
  EXPECT_EQ(osc.phase, 360);
  EXPECT_EQ(osc.waveform, 3);
  // The rectangle is worked out from the position: x=8 gives a left edge of 0 and y=8 a bottom
  // edge of 16, so it reaches 8 to each of these sides.
  EXPECT_EQ(osc.rect[kLeft], 0);
  EXPECT_EQ(osc.rect[kBottom], 16);
  EXPECT_EQ(g_modules[4].inputs[0], 3);
  EXPECT_EQ(g_modules[4].inputs[1], 19);
  // A link is recorded at both ends: module 4 names 3 as its input 0, and module 3 names 4 as its
  // output.
  EXPECT_EQ(g_modules[3].outputs[0], 4);
  EXPECT_EQ(g_modules[0].inputs[0], 5);
  EXPECT_EQ(g_modules[7].outputs[0], -1);  // unlinked
  EXPECT_EQ(g_modules[2].param, 0);        // a Noise keeps no parameter
  // The second read replaces a larger patch, so anything left over from the twenty modules, such
  // as the Microphone's index, would show up here.
  ASSERT_TRUE(Read(kDefaultText, &error)) << error;
  EXPECT_EQ(PatchToText(), kDefaultText);
  EXPECT_EQ(g_micModule, -1);
}

TEST_F(PatchFileTest, CommentsBlankLinesAndLineEndsAreRead) {
  // Mixes CRLF line ends, a non-ASCII comment, an empty line, leading and doubled spaces, a tab,
  // and keys out of their usual order. Writing the patch back restores single spaces, plain
  // newlines and the order x, y, zoom.
  std::string error,
      text = "zelvatro-patch 1\r\n# a comment \xc3\xa9\r\n\n  module 0  Speaker\tzoom=8 y=100 x=220\r\n";
  ASSERT_TRUE(Read(text, &error)) << error;
  EXPECT_EQ(PatchToText(), "zelvatro-patch 1\nmodule 0 Speaker x=220 y=100 zoom=8\n");
  EXPECT_EQ(g_modules[0].inputs[0], -1);
}

// Every refused file names its line and leaves the patch as it was.
TEST_F(PatchFileTest, RefusedFilesNameTheLineAndChangeNothing) {
  const std::string head = "zelvatro-patch 1\nmodule 0 Speaker x=220 y=100 zoom=1\n";
  // The digit of the module number is at index 7, right after "module ", so a case below can make
  // a second oscillator by replacing that one character.
  const std::string osc = "module 1 Oscillator x=40 y=60 frequency=4 phase=0 waveform=sine\n";
  std::string many = head;
  for (int i = 1; i <= 20; i++) many += "module " + std::to_string(i) + " Noise x=20 y=20\n";
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"", "p.zvp:1: empty file, not a patch (the first line is 'zelvatro-patch 1')"},
      {"zelvatro-patch 2\n", "p.zvp:1: version '2' of the patch format; this program reads version 1"},
      {"hello\n", "p.zvp:1: not a patch: the first line must be 'zelvatro-patch 1'"},
      {"zelvatro-patch 1\n", "p.zvp:1: no Speaker: a patch has the Speaker as its first module"},
      {many, "p.zvp:22: more than 20 modules"},
      {"zelvatro-patch 1\nmodule 0 Noise x=20 y=20\n", "p.zvp:2: the first module must be the Speaker"},
      {head + "module 1 Speaker x=20 y=20 zoom=1\n", "p.zvp:3: a second Speaker"},
      {head + "module 1 Microphone x=20 y=20\nmodule 2 Microphone x=20 y=40\n",
       "p.zvp:4: a second Microphone"},
      {head + "module 1 Filter x=20 y=20\n", "p.zvp:3: unknown module kind 'Filter'"},
      {head + "module 1 Noise x=20 y=20 level=3\n", "p.zvp:3: unknown key 'level' for a Noise"},
      {head + "wire 1 2\n", "p.zvp:3: unknown entry 'wire' (a line is a module, a link or a # comment)"},
      {head + "module 2 Noise x=20 y=20\n", "p.zvp:3: module 2 out of order: the next is module 1"},
      {head + "link 1 0 0\n", "p.zvp:3: link to module 1, which the patch does not have"},
      {head + osc + "link 1 0 1\n", "p.zvp:4: link to input 1 of module 0, a Speaker with 1 input"},
      {head + osc + "link 0 1 0\n", "p.zvp:4: link from module 0: the Speaker has no output"},
      {head + "module 1 Volume x=20 y=20 level=1\nlink 1 1 0\n", "p.zvp:4: module 1 is linked to itself"},
      {head + osc + osc.substr(0, 7) + "2" + osc.substr(8) + "link 1 0 0\nlink 2 0 0\n",
       "p.zvp:6: two links into input 0 of module 0"},
      {head + osc + "module 2 Volume x=20 y=20 level=1\nlink 1 0 0\nlink 1 2 0\n",
       "p.zvp:6: a second link from module 1, which has one output"},
      {head + "module 1 Oscillator x=40 y=60 frequency=11026 phase=0 waveform=sine\n",
       "p.zvp:3: frequency 11026 is outside 1..11025"},
      {head + "module 1 Oscillator x=40 y=60 frequency=0 phase=0 waveform=sine\n",
       "p.zvp:3: frequency 0 is outside 1..11025"},
      {head + "module 1 Oscillator x=40 y=60 frequency=4 phase=361 waveform=sine\n",
       "p.zvp:3: phase 361 is outside 0..360"},
      {head + "module 1 Oscillator x=40 y=60 frequency=4 phase=0 waveform=saw\n",
       "p.zvp:3: waveform 'saw' is not sine, square or triangle"},
      {head + "module 1 Volume x=40 y=60 level=101\n", "p.zvp:3: level 101 is outside 0..100"},
      {head + "module 1 Volume x=40 y=60 level=-1\n", "p.zvp:3: level '-1' is not a whole number"},
      {"zelvatro-patch 1\nmodule 0 Speaker x=220 y=100 zoom=2\n", "p.zvp:2: zoom 2 is not 1, 8 or 32"},
      {head + "module 1 Noise x=7 y=20\n",
       "p.zvp:3: x 7 is outside 8..232, where the diagram keeps a module"},
      {head + "module 1 Noise x=20 y=174\n",
       "p.zvp:3: y 174 is outside 8..173, where the diagram keeps a module"},
      {head + "module 1 Noise x=20\n", "p.zvp:3: missing key 'y'"},
      {head + "module 1 Volume x=20 y=20\n", "p.zvp:3: missing key 'level'"},
      {head + "module 1 Noise x=20 x=20 y=20\n", "p.zvp:3: key 'x' given twice"},
      {head + "# " + std::string(4095, 'a') + "\n", "p.zvp:3: line longer than 4096 bytes"},
      {head + std::string(70000, '\n'), "p.zvp:65486: the file is longer than 65536 bytes"},
      {head + "# caf\xe9\n", "p.zvp:3: bytes that are not UTF-8"},
      {head + "# \xc0\xaf overlong\n", "p.zvp:3: bytes that are not UTF-8"},
      {head + "# \xed\xa0\x80 surrogate\n", "p.zvp:3: bytes that are not UTF-8"},
      {head + "module 1 Noise x=2\x01 y=20\n", "p.zvp:3: x '2\x01' is not a whole number"},
  };
  // Nothing rebuilds the default patch between cases, so a case that changed the table would also
  // make the later ones fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string error;
    EXPECT_FALSE(Read(c.text, &error));
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(PatchToText(), kDefaultText);
    EXPECT_EQ(g_moduleCount, 6);
  }
}

// A line of exactly 4096 bytes and a file of exactly 64 KB are still read.
TEST_F(PatchFileTest, TheLimitsThemselvesAreAccepted) {
  std::string head = "zelvatro-patch 1\nmodule 0 Speaker x=220 y=100 zoom=1\n";
  // "#" and 4095 letters make 4096 bytes, so the newline does not count towards the length of a
  // line.
  std::string error, text = head + "#" + std::string(4095, 'a') + "\n";
  // Blank lines fill the file up to the limit without adding any entries.
  text += std::string(kMaxPatchFileBytes - text.size(), '\n');
  ASSERT_EQ(text.size(), kMaxPatchFileBytes);
  EXPECT_TRUE(Read(text, &error)) << error;
}

TEST_F(PatchFileTest, ReadingAFileStopsPastTheLimit) {
  // The process id keeps test processes running at the same time from sharing a file.
  std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/zv_patch_" +
                     std::to_string(getpid()) + ".zvp";
  { std::ofstream(path) << std::string(3 * kMaxPatchFileBytes, '#'); }
  std::string text, error;
  ASSERT_TRUE(ReadPatchFile(path, &text, &error)) << error;
  // One byte more than the limit is kept, which is enough for PatchFromText to see that the file
  // is too long without the rest being loaded.
  EXPECT_EQ(text.size(), kMaxPatchFileBytes + 1);
  std::remove(path.c_str());
  EXPECT_FALSE(ReadPatchFile(path, &text, &error));
  EXPECT_EQ(error, path + ": cannot read the patch: No such file or directory");
  // A path that exists but is a directory must fail as well, with the system's own reason in the
  // message.
  EXPECT_FALSE(ReadPatchFile("/", &text, &error));
  EXPECT_EQ(error, "/: cannot read the patch: Is a directory");
}

// Random damage to a full patch: each file is applied whole (and then writes
// itself back the same) or refused with FILE:LINE and no change at all.
TEST_F(PatchFileTest, MutatedFilesAreAppliedWholeOrNotAtAll) {
  const std::string full = FullPatch();
  // Fragments that tend to break the grammar or the ranges: keywords, a bare separator, numbers
  // outside the limits, kinds allowed only once, and a byte that is never valid UTF-8.
  const char* words[] = {"module", "link",  "x=",      "=",          " ", "\n",
                         "-1",     "99999", "Speaker", "Microphone", "#", "\xff"};
  // The fixed seed gives the same sequence of numbers on every run, so a failure can be repeated.
  std::mt19937 random(18);
  int applied = 0;
  for (int round = 0; round < 3000; round++) {
    std::string text = full;
    for (int n = 1 + int(random() % 3); n > 0; n--) {
      // The position may equal the size, which is valid for insert and erase at the end;
      // overwriting a byte needs the check in case 0. The text cannot become empty, as three
      // erasures remove at most 33 bytes, so the modulo by its size below is never by zero.
      size_t at = random() % (text.size() + 1);
      switch (random() % 4) {
        case 0:
          if (at < text.size()) text[at] = char(random() % 256);
          break;
        case 1: text.erase(at, random() % 12); break;
        case 2: text.insert(at, words[random() % std::size(words)]); break;
        case 3: text.insert(at, text.substr(random() % text.size(), random() % 40)); break;
      }
    }
    std::string error;
    // Starts each round from the default patch, since the round before may have applied its own;
    // the check after a refusal depends on it.
    ASSERT_TRUE(Read(kDefaultText, &error));
    if (Read(text, &error)) {
      applied++;
      // The damaged text may be valid yet spelled differently from what the writer produces, so
      // the first writing is compared with the second and not with the input.
      std::string again = PatchToText();
      ASSERT_TRUE(Read(again, &error)) << error;
      ASSERT_EQ(PatchToText(), again);
    } else {
      ASSERT_EQ(error.rfind("p.zvp:", 0), 0u) << error;
      // The search starts at 6, just past "p.zvp:", to find the separator that follows the line
      // number.
      ASSERT_NE(error.find(": ", 6), std::string::npos) << error;
      ASSERT_EQ(PatchToText(), kDefaultText) << text;
    }
  }
  // Without this the test could pass with nearly every file refused, leaving the applied branch
  // hardly tried.
  EXPECT_GT(applied, 20);  // damage that keeps a patch the editor could make
}

}  // namespace
