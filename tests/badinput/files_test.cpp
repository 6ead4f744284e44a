// The program's files when they are wrong: scripts, --mic input, --record and
// screenshot outputs. Each failure ends the run with exit code 2 and a message
// that names the file, and leaves nothing under an output's name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/testrun.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Le(uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xFF);
  return s;
}

// A WAV header of 16-bit samples in that encoding (1: PCM), then data.
std::string WavBytes(uint32_t rate, const std::string& data, uint16_t encoding = 1, uint16_t channels = 1) {
  return "RIFF" + Le(36 + uint32_t(data.size()), 4) + "WAVEfmt " + Le(16, 4) + Le(encoding, 2) +
         Le(channels, 2) + Le(rate, 4) + Le(rate * 2, 4) + Le(2, 2) + Le(16, 2) + "data" +
         Le(uint32_t(data.size()), 4) + data;
}

void ExpectFailureNaming(const RunResult& r, const std::string& file, const std::string& what) {
  EXPECT_EQ(r.exitCode, 2) << what << ": " << r.err;
  EXPECT_NE(r.err.find(file), std::string::npos) << what << " does not name " << file << ": " << r.err;
}

TEST(BadScript, MissingOrMalformedEndsTheRunNamingTheFile) {
  std::string missing = TempPath("missing.zvs");
  RunResult none = RunProcess(ZELVATRO_EXE, {"--headless", "--script", missing});
  ExpectFailureNaming(none, missing, "a missing script");

  const std::string malformed[] = {"bogus 1 2",           "tap 240 10", "wait -5",
                                   "drag 1 2 3",          "key ctrl+",  "key ctrl+ctrl+a",
                                   "type \xff\xfe",       "state",      std::string("tap 1 2\0x", 9),
                                   std::string(4097, ' ')};
  for (const std::string& line : malformed) {
    std::string path = TempPath("bad.zvs");
    WriteFile(path, std::string("state -\n") + line + "\nstate -\n");
    RunResult r = RunProcess(ZELVATRO_EXE, {"--headless", "--script", path});
    ExpectFailureNaming(r, path, line);
    EXPECT_NE(r.err.find(":2:"), std::string::npos) << line << ": no line number in " << r.err;
    EXPECT_EQ(r.states.size(), 1u) << line << ": the lines before it should have run";
    std::remove(path.c_str());
  }
}

// Characters in well-formed UTF-8 are shown as they are, any other byte as
// \xNN: the message stays valid UTF-8 whatever the line held.
TEST(BadScript, EchoedBytesAreEscaped) {
  std::string path = TempPath("echo.zvs");
  WriteFile(path, "\xc3\xa9\x80\xc2\x85 1 2\n");  // é, a stray byte, a C1 control
  RunResult r = RunProcess(ZELVATRO_EXE, {"--headless", "--script", path});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("unknown command '\xc3\xa9\\x80\\xc2\\x85'"), std::string::npos) << r.err;
  std::remove(path.c_str());
}

// Sources that never end a line or cannot be read: a message and exit 2,
// at once, instead of growing memory or ending quietly with exit 0.
TEST(BadScript, EndlessLinesAndUnreadableSources) {
  struct Case {
    const char* what;
    std::string command;
    const char* message;
  } cases[] = {
      {"/dev/zero", std::string(ZELVATRO_EXE) + " --headless --script /dev/zero",
       "script:1: line longer than 4096 bytes (in /dev/zero)"},
      {"a folder as standard input", std::string(ZELVATRO_EXE) + " --headless --script - < /",
       "script:1: cannot read the script: Is a directory (in standard input)"},
      {"a folder", std::string(ZELVATRO_EXE) + " --headless --script /",
       "cannot read script /: Is a directory"},
  };
  for (const Case& c : cases) {
    RunResult r = RunProcess("/bin/sh", {"-c", "ulimit -t 20; exec " + c.command}, 30);
    EXPECT_EQ(r.exitCode, 2) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
  }
  // A line of exactly the limit still runs.
  std::string path = TempPath("long.zvs");
  WriteFile(path, "state -" + std::string(4096 - 7, ' ') + "\n");
  RunResult r = RunProcess(ZELVATRO_EXE, {"--headless", "--script", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.states.size(), 1u);
  std::remove(path.c_str());
}

// SIGTERM while the script waits for its next line ends the run as Exit
// does: exit code 0 and the recording complete.
TEST(Signals, TerminationEndsTheRunAsExitDoes) {
  for (const char* signal : {"TERM", "INT"}) {
    std::string wav = TempPath("term.wav");
    std::string fifo = TempPath("term.fifo");
    std::string command = "mkfifo " + fifo + "; " + ZELVATRO_EXE + " --headless --script " + fifo +
                          " --record " + wav + " & pid=$!; exec 4>" + fifo +
                          "; echo 'tap 218 36' >&4; echo 'wait 1000' >&4; " + "sleep 1; kill -" + signal +
                          " $pid; wait $pid";
    RunResult r = RunProcess("/bin/sh", {"-c", command}, 20);
    EXPECT_EQ(r.exitCode, 0) << signal << ": " << r.err;
    EXPECT_EQ(r.err, "") << signal;
    std::ifstream in(wav, std::ios::binary | std::ios::ate);
    EXPECT_EQ(int64_t(in.tellg()), 44 + 22050 * 2) << signal << ": the recording of the one second played";
    std::remove(wav.c_str());
    std::remove(fifo.c_str());
  }
}

TEST(BadMicFile, RefusedBeforeTheProgramStarts) {
  struct Case {
    const char* what;
    std::string bytes;  // empty: no file at all
  };
  const Case cases[] = {
      {"no file", ""},
      {"text", "this is not a sound file\n"},
      {"cut-off header", WavBytes(22050, std::string(64, '\1')).substr(0, 30)},
      {"no samples", WavBytes(22050, "")},
      {"compressed encoding", WavBytes(22050, std::string(2000, '\1'), 0x55)},
      {"no channels", WavBytes(22050, std::string(2000, '\1'), 1, 0)},
      {"no sample rate", WavBytes(0, std::string(2000, '\1'))},
      {"over ten minutes", WavBytes(8000, std::string(size_t(8000) * 601 * 2, '\0'))},
      {"a directory", "/"},
  };
  for (const Case& c : cases) {
    std::string path = TempPath("mic.wav");
    if (c.bytes == "/")
      mkdir(path.c_str(), 0755);
    else if (!c.bytes.empty())
      WriteFile(path, c.bytes);
    RunResult r = RunZelvatro("state -\n", {"--mic", path});
    ExpectFailureNaming(r, path, c.what);
    EXPECT_TRUE(r.states.empty()) << c.what << ": the program ran";
    std::remove(path.c_str());
  }
}

// One accurate line for each fault, in the words every format gets (the
// web build's own reader says the same), at once: a cut-short WAV is refused
// as a cut-short FLAC is, a 2 MHz file before decoding a gigabyte.
TEST(BadMicFile, EachFaultHasItsOwnAccurateLine) {
  std::string samples(2000, '\1');
  std::string cut = WavBytes(22050, samples).substr(0, 44 + 1000);
  std::string claims = WavBytes(22050, samples);
  claims.replace(40, 4, Le(4000000, 4));
  std::string sevenBit = WavBytes(22050, samples);
  sevenBit.replace(32, 4, Le(1, 2) + Le(7, 2));  // one byte a frame, 7 bits used
  std::string streamed = WavBytes(22050, samples);
  streamed.replace(40, 4, Le(0xFFFFFFFF, 4));
  const struct {
    const char* what;
    std::string bytes;
    std::string message;  // after the file name; empty: the run goes on
  } cases[] = {
      {"cut short", cut, ": it holds 500 of the 1000 frames its header claims"},
      {"claiming more than it holds", claims, ": it holds 1000 of the 2000000 frames its header claims"},
      {"rate 0", WavBytes(0, samples), ": its header gives a sample rate of 0"},
      {"2 MHz", WavBytes(2000000, samples),
       ": its sample rate, 2000000 Hz, is above the 384000 Hz the Microphone takes"},
      {"a folder", "/", ": Is a directory"},
      {"7 bits in 8", sevenBit, ""},
      {"streamed, of unknown length", streamed, ""},
  };
  for (const auto& c : cases) {
    std::string path = TempPath("mic.wav");
    if (c.bytes == "/")
      mkdir(path.c_str(), 0755);
    else
      WriteFile(path, c.bytes);
    RunResult r = RunZelvatro("state -\n", {"--mic", path});
    if (c.message.empty()) {
      EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.err;
      EXPECT_EQ(r.states.size(), 1u) << c.what;
    } else {
      std::string use = c.bytes == "/" ? "cannot read mic file " : "cannot use mic file ";
      EXPECT_EQ(r.err, "zelvatro: " + use + path + c.message + "\n") << c.what;
      EXPECT_EQ(r.exitCode, 2) << c.what;
    }
    std::remove(path.c_str());
  }
}

// A large file takes a moment to read before the window appears: the start
// says so instead of staying silent (100 s of 96 kHz stereo, a sparse file).
TEST(BadMicFile, ALargeFileSaysItIsBeingRead) {
  std::string path = TempPath("large.wav");
  uint32_t bytes = 96000 * 4 * 100;
  std::string header = "RIFF" + Le(36 + bytes, 4) + "WAVEfmt " + Le(16, 4) + Le(1, 2) + Le(2, 2) +
                       Le(96000, 4) + Le(96000 * 4, 4) + Le(4, 2) + Le(16, 2) + "data" + Le(bytes, 4);
  WriteFile(path, header);
  ASSERT_EQ(truncate(path.c_str(), off_t(44) + bytes), 0);
  RunResult r = RunZelvatro("state -\n", {"--mic", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "zelvatro: reading mic file " + path + " (100 seconds at 96000 Hz)\n");
  EXPECT_EQ(r.states.size(), 1u);
  std::remove(path.c_str());
}

// A small file whose header claims 8 channels at 655350 Hz for 599 s: the
// program refuses it without trying to allocate what the header claims (the
// address space is capped, so an attempt fails here instead of the machine
// running out of memory).
TEST(BadMicFile, HeaderThatClaimsFarMoreThanTheFileHolds) {
  if (!HaveTool("sox")) GTEST_SKIP() << "no sox";
  std::string flac = TempPath("claims.flac");
  ASSERT_EQ(
      RunQuietly({"sox", "-n", "-r", "96000", "-c", "8", "-b", "16", flac, "synth", "0.1", "sine", "440"}),
      0);
  std::string bytes;
  {
    std::ifstream in(flac, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(bytes.size(), 17000u);
  bytes.resize(17000);
  // Stream info from byte 18: 20 bits rate, 3 bits channels - 1, 5 bits
  // bits - 1, 36 bits frame count.
  uint64_t rate = 655350, fields = (rate << 44) | (uint64_t(7) << 41) | (uint64_t(15) << 36) | (599 * rate);
  for (int i = 0; i < 8; ++i) bytes[18 + size_t(i)] = char(fields >> (56 - 8 * i));
  WriteFile(flac, bytes);
#if defined(__SANITIZE_ADDRESS__)
  std::string cap = "";  // the sanitizer's shadow memory needs the address space
#else
  std::string cap = "ulimit -v 2000000; ";
#endif
  RunResult r = RunProcess(
      "/bin/sh", {"-c", cap + "exec " + ZELVATRO_EXE + " --headless --mic " + flac + " --script /dev/null"});
  ExpectFailureNaming(r, flac, "a lying header");
  EXPECT_NE(r.err.find("cannot use mic file"), std::string::npos) << r.err;
  std::remove(flac.c_str());
}

// Outputs that cannot be opened: a missing folder, a folder in the way.
TEST(UnwritableOutput, RecordAndScreenshotPaths) {
  std::string folder = TempPath("folder");
  mkdir(folder.c_str(), 0755);
  const std::string paths[] = {folder + "/missing/out", folder};
  for (const std::string& base : paths) {
    std::string wav = base == folder ? folder : base + ".wav";
    RunResult rec = RunZelvatro("state -\n", {"--record", wav});
    ExpectFailureNaming(rec, wav, "--record " + wav);
    EXPECT_TRUE(rec.states.empty()) << "the program ran without its recording";

    std::string png = base == folder ? folder : base + ".png";
    RunResult shot = RunZelvatro("screenshot " + png + "\nstate -\n");
    ExpectFailureNaming(shot, png, "screenshot " + png);
    EXPECT_TRUE(shot.states.empty()) << "the run went on after the failed screenshot";
  }
  EXPECT_FALSE(Exists(folder + "/missing"));
  rmdir(folder.c_str());
}

// A file-size limit makes writes fail part-way, as a full disk does.
RunResult RunWithFileLimit(int kilobytes, const std::string& script, const std::vector<std::string>& args) {
  std::string path = TempPath("limit.zvs");
  WriteFile(path, script);
  std::string command = "ulimit -f " + std::to_string(kilobytes) + "; trap '' XFSZ; exec " + ZELVATRO_EXE +
                        " --headless --script " + path;
  for (const std::string& a : args) command += " " + a;
  RunResult r = RunProcess("/bin/sh", {"-c", command});
  std::remove(path.c_str());
  return r;
}

TEST(OutputCutShort, NoPartialScreenshotIsLeft) {
  std::string png = TempPath("cut.png");
  RunResult r = RunWithFileLimit(1, "screenshot " + png + "\n", {});
  ExpectFailureNaming(r, png, "a screenshot cut short");
  EXPECT_FALSE(Exists(png)) << "a partial PNG was left under its name";
  std::remove(png.c_str());
}

TEST(OutputCutShort, NoEmptyStateFileIsLeft) {
  std::string json = TempPath("cut.json");
  RunResult r = RunWithFileLimit(1, "state " + json + "\n", {});
  ExpectFailureNaming(r, json, "a state file cut short");
  EXPECT_FALSE(Exists(json)) << "a partial state file was left under its name";
  EXPECT_FALSE(Exists(json + ".part"));
}

// A run that fails later (a script error) leaves no recording behind.
TEST(OutputCutShort, FailedRunLeavesNoRecording) {
  std::string wav = TempPath("failed.wav");
  std::string script = TempPath("failed.zvs");
  WriteFile(script, "tap 218 36\nwait 500\nstate -\nbogus\n");
  RunResult r = RunProcess(ZELVATRO_EXE, {"--headless", "--script", script, "--record", wav});
  ExpectFailureNaming(r, script, "a script error at line 4");
  EXPECT_EQ(r.states.size(), 1u);
  EXPECT_FALSE(Exists(wav)) << "the failed run's recording was left under its name";
  std::remove(wav.c_str());
  std::remove(script.c_str());
}

TEST(OutputCutShort, RecordingThatCannotBeFinishedIsReportedAndRemoved) {
  std::string wav = TempPath("cut.wav");
  // Play the default patch for 5 s: 220 KB, far past the 64 KB limit.
  RunResult r = RunWithFileLimit(64, "tap 218 36\nwait 5000\n", {"--record", wav});
  ExpectFailureNaming(r, wav, "a recording cut short");
  EXPECT_FALSE(Exists(wav)) << "a truncated recording was left under its name";
  std::remove(wav.c_str());
}

}  // namespace
