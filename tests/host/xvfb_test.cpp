// The real program in its window front end on a private X server, with SDL's
// dummy sound driver: it starts, Play sounds, the screen is pictured, and
// Exit from the "Control" menu ends the run with code 0.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "tests/support/testrun.h"

namespace {

constexpr int kRunSeconds = 60;
constexpr uint32_t kPlotGreen = 0x00FF00;

TEST(XvfbWindowFrontEnd, PlayAScreenshotAndExit) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("SDL_VIDEODRIVER");
  // The X client libraries keep memory until exit on purpose.
  std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
  setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
  std::string png = TempPath("window.png"), script = TempPath("window.zvs");
  std::ofstream(script) << "wait 300\n"
                           "tap 218 36\n"   // Play on the Speaker's panel
                           "wait 500\n"
                           "state -\n"
                           "screenshot " << png << "\n"
                           "tap 27 307\n"   // the "Control" menu
                           "wait 200\n"
                           "state -\n"
                           "tap 40 284\n"   // Exit
                           "wait 2000\n";
  RunResult r = RunProcess(XVFB_RUN, {"-a", "-s", "-screen 0 480x640x24 -nolisten tcp", ZELVATRO_EXE,
                                      "--scale", "1", "--script", script},
                           kRunSeconds);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.states.size(), 2u) << r.out;
  EXPECT_TRUE(r.states[0]["patch"]["playing"]);
  EXPECT_TRUE(r.states[0]["audio"]["outputOpen"]);
  EXPECT_FALSE(r.states[0]["audio"]["outputPaused"]);
  EXPECT_GT(r.states[0]["audio"]["outputPosition"].get<int>(), 0);  // the device is consuming
  EXPECT_EQ(r.states[1]["menu"][2]["text"], "Exit");
  Image shot = LoadPng(png);
  ASSERT_EQ(shot.width, 240);
  ASSERT_EQ(shot.height, 320);
  int green = 0;  // the Speaker's trace, drawn once the sound runs
  for (int y = 30; y < 112; y++)
    for (int x = 0; x < 240; x++) green += shot.at(x, y) == kPlotGreen;
  EXPECT_GT(green, 50);
}

}  // namespace
