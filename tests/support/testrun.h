// End-to-end test helpers: run the real program (or another front-end
// executable) on a script and look at what it printed and drew.
//
//   RunResult r = RunZelvatro("tap 120 200\nstate -\nscreenshot " + png + "\n");
//   ASSERT_EQ(r.exitCode, 0) << r.err;
//   EXPECT_EQ(r.states.back()["caption"], "ZV - Speaker");
//   Image shot = LoadPng(png);  EXPECT_EQ(shot.at(10, 40), Rgb(0, 0, 0));
//
// The script goes to a temporary file and runs as
// `zelvatro --headless --script FILE EXTRA...`; every line of standard output
// that parses as a JSON object is collected into states, in order. A run that
// takes longer than the time limit is killed (exitCode -1, err says so).
//
// With ZELVATRO_WASM_JS set to the web build's zelvatro_headless.js (and
// ZELVATRO_NODE to node), RunZelvatro repeats each run there and fails the
// test unless exit code, output, states, state files, recordings and the
// screenshots' pixels are the same.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

struct RunResult {
  int exitCode;  // the process's exit code; -1 when it was killed or did not start
  std::string out, err;
  std::vector<nlohmann::json> states;
  double cpuSeconds;  // user and system time the process used
};

constexpr int kDefaultRunSeconds = 120;

RunResult RunZelvatro(const std::string& script, const std::vector<std::string>& extraArgs = {});
// The same for any executable built on the front end (frontends/common/frontend_main.h).
RunResult RunFrontEndProgram(const std::string& executable, const std::string& script,
                             const std::vector<std::string>& extraArgs = {},
                             int timeLimitSeconds = kDefaultRunSeconds);
// Runs executable with exactly these arguments (no script added).
RunResult RunProcess(const std::string& executable, const std::vector<std::string>& args,
                     int timeLimitSeconds = kDefaultRunSeconds);

// An image as row-major 0x00RRGGBB pixels; width 0 when the file could not be read.
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};
Image LoadPng(const std::string& path);

// A fresh path in the test's temporary directory (the file does not exist).
std::string TempPath(const std::string& name);
