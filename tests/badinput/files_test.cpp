// The program's files when they are wrong: scripts, --mic input, --record and
// screenshot outputs. Each failure ends the run with exit code 2 and a message
// that names the file, and leaves nothing under an output's name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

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

  const std::string malformed[] = {"bogus 1 2", "tap 240 10", "wait -5", "drag 1 2 3", "key ctrl+",
                                   "type \xff\xfe", "state", std::string("tap 1 2\0x", 9)};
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
    if (c.bytes == "/") mkdir(path.c_str(), 0755);
    else if (!c.bytes.empty()) WriteFile(path, c.bytes);
    RunResult r = RunZelvatro("state -\n", {"--mic", path});
    ExpectFailureNaming(r, path, c.what);
    EXPECT_TRUE(r.states.empty()) << c.what << ": the program ran";
    std::remove(path.c_str());
  }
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
  std::string command = "ulimit -f " + std::to_string(kilobytes) + "; trap '' XFSZ; exec " +
                        ZELVATRO_EXE + " --headless --script " + path;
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

TEST(OutputCutShort, RecordingThatCannotBeFinishedIsReportedAndRemoved) {
  std::string wav = TempPath("cut.wav");
  // Play the default patch for 5 s: 220 KB, far past the 64 KB limit.
  RunResult r = RunWithFileLimit(64, "tap 218 36\nwait 5000\n", {"--record", wav});
  ExpectFailureNaming(r, wav, "a recording cut short");
  EXPECT_FALSE(Exists(wav)) << "a truncated recording was left under its name";
  std::remove(wav.c_str());
}

}  // namespace
