// The real program in its window front end on a private X server, with SDL's
// dummy sound driver: it starts, Play sounds, the screen is pictured, and
// Exit from the "Control" menu ends the run with code 0.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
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
                           "tap 218 36\n"  // Play on the Speaker's panel
                           "wait 500\n"
                           "state -\n"
                           "screenshot "
                        << png
                        << "\n"
                           "tap 27 307\n"  // the "Control" menu
                           "wait 200\n"
                           "state -\n"
                           "tap 40 284\n"  // Exit
                           "wait 2000\n";
  RunResult r = RunProcess(
      XVFB_RUN,
      {"-a", "-s", "-screen 0 480x640x24 -nolisten tcp", ZELVATRO_EXE, "--scale", "1", "--script", script},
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

// Ctrl+S on a patch without a file: a new file named by the date and time in
// the documents folder (xdg-user-dir DOCUMENTS), and a box that says where;
// the next Ctrl+S writes that file again without a box.
TEST(XvfbWindowFrontEnd, CtrlSWithoutAFileSavesInTheDocumentsFolder) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("SDL_VIDEODRIVER");
  std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
  setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
  std::string home = TempPath("home"), script = TempPath("save.zvs");
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((home + "/config").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((home + "/Documents here").c_str(), 0700), 0);
  std::ofstream(home + "/config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documents here\"\n";
  std::ofstream(script) << "wait 300\nkey ctrl+s\nwait 200\nstate -\nkey return\nwait 100\n"
                           "key ctrl+s\nwait 200\nstate -\n";
  RunResult r =
      RunProcess("/usr/bin/env",
                 {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config", XVFB_RUN, "-a", "-s",
                  "-screen 0 480x640x24 -nolisten tcp", ZELVATRO_EXE, "--scale", "1", "--script", script},
                 kRunSeconds);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.states.size(), 2u) << r.out;
  std::string text = r.states[0]["modal"]["text"],
              prefix = "The patch is saved as " + home + "/Documents here/Zelvatro ";
  EXPECT_EQ(r.states[0]["modal"]["caption"], "Saved");
  ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
  std::string path = text.substr(std::string("The patch is saved as ").size());
  EXPECT_EQ(path.size(),
            prefix.size() - std::string("The patch is saved as ").size() + 23);  // YYYY-MM-DD HH.MM.SS.zvp
  EXPECT_TRUE(r.states[1]["modal"].is_null());
  std::ifstream saved(path);
  std::string first;
  std::getline(saved, first);
  EXPECT_EQ(first, "zelvatro-patch 1");
  std::filesystem::remove_all(home);
}

// State lines into a pipe that nobody reads: the window goes on (the script
// runs to its end, its screenshot is made), the end waits a bounded time for
// the reader and then says what was not taken, with exit code 2.
TEST(XvfbWindowFrontEnd, AnUnreadStandardOutputNeverStopsTheWindow) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("SDL_VIDEODRIVER");
  std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
  setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
  std::string fifo = TempPath("unread.fifo"), png = TempPath("unread.png"), script = TempPath("unread.zvs");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // held open, never read
  ASSERT_GE(reader, 0);
  {
    std::ofstream out(script);
    out << "wait 300\n";
    for (int i = 0; i < 80; ++i) out << "state -\n";  // far past the pipe's 64 KiB
    out << "screenshot " << png << "\nwait 200\n";
  }
  RunResult r = RunProcess("/bin/sh",
                           {"-c",
                            std::string("exec \"$0\" -a -s '-screen 0 480x640x24 -nolisten tcp' \"$1\" "
                                        "--scale 1 --script \"$2\" > \"$3\""),
                            XVFB_RUN, ZELVATRO_EXE, script, fifo},
                           30);
  close(reader);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_NE(r.err.find("cannot write standard output: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" bytes were not taken by its reader"), std::string::npos) << r.err;
  EXPECT_EQ(LoadPng(png).width, 240) << "the script stopped at the unread output";
  std::remove(fifo.c_str());
  std::remove(png.c_str());
}

// The renderer: SDL's software one unless SDL_RENDER_DRIVER names another.
// OpenGL here is Mesa's rasteriser, six times the memory and three times the
// threads, so the choice shows in what the program loads: the dynamic
// loader's own list (LD_DEBUG, given to the program alone) must name no
// OpenGL library, and does name one when the user asks for OpenGL.
TEST(XvfbWindowFrontEnd, DrawsWithTheSoftwareRendererUnlessSdlRenderDriverSaysOtherwise) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("SDL_VIDEODRIVER");
  std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
  setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
  std::string script = TempPath("renderer.zvs");
  std::ofstream(script) << "wait 300\nstate -\n";
  struct Case {
    const char* driver;  // nullptr: SDL_RENDER_DRIVER unset
    bool openGl;
  };
  for (Case c : {Case{nullptr, false}, Case{"opengl", true}}) {
    std::string driver = c.driver ? std::string("SDL_RENDER_DRIVER=") + c.driver + " " : "";
    RunResult r =
        RunProcess("/bin/sh",
                   {"-c",
                    "exec \"$0\" -a -s '-screen 0 480x640x24 -nolisten tcp' env -u SDL_RENDER_DRIVER " +
                        driver + "LD_DEBUG=files \"$1\" --scale 1 --script \"$2\"",
                    XVFB_RUN, ZELVATRO_EXE, script},
                   kRunSeconds);
    SCOPED_TRACE(c.driver ? c.driver : "SDL_RENDER_DRIVER unset");
    ASSERT_EQ(r.exitCode, 0) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
    ASSERT_EQ(r.states.size(), 1u) << "no frame came";
    EXPECT_NE(r.err.find("file=libSDL2"), std::string::npos) << "the loader's list is missing";
    EXPECT_EQ(r.err.find("file=libGL") != std::string::npos, c.openGl) << "libGL loaded";
  }
}

}  // namespace
