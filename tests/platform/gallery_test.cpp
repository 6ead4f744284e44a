// The gallery on the headless front end: its screens and what its state shows.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include "tests/support/testrun.h"

namespace {

using nlohmann::json;

std::string TapCentre(const json& rect) {
  return "tap " + std::to_string((rect[0].get<int>() + rect[2].get<int>()) / 2) + " " +
         std::to_string((rect[1].get<int>() + rect[3].get<int>()) / 2) + "\n";
}

json Window(const json& state, const std::string& text) {
  for (const auto& w : state["windows"])
    if (w["text"] == text) return w;
  return nullptr;
}

TEST(Gallery, ControlsMenuMessageBoxAndDialog) {
  RunResult first = RunFrontEndProgram(GALLERY_EXE, "state -\n");
  ASSERT_EQ(first.states.size(), 1u) << first.err;
  const json& start = first.states[0];
  json control = start["menubar"][0], box = start["menubar"][3];
  ASSERT_EQ(box["image"], 15);
  std::string shots[] = {TempPath("gallery.png"), TempPath("menu.png"), TempPath("box.png"),
                         TempPath("dialog.png")};
  std::string script = TapCentre(Window(start, "Square")["rect"]) + "tap 118 38\ntype 12\n" + "screenshot " +
                       shots[0] + "\n" + TapCentre(control["rect"]) + "state -\n" + "screenshot " + shots[1] +
                       "\n" + "key escape\n" + TapCentre(box["rect"]) + "state -\nscreenshot " + shots[2] +
                       "\nkey return\ntap 212 58\nstate -\n" + "screenshot " + shots[3] +
                       "\ntap 225 13\nstate -\n";
  RunResult run = RunFrontEndProgram(GALLERY_EXE, script);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.states.size(), 4u) << run.err;
  EXPECT_EQ(Window(run.states[0], "Square")["checked"], true);
  EXPECT_EQ(Window(run.states[0], "Sine")["checked"], false);
  EXPECT_TRUE(Window(run.states[0], "44012").is_object()) << "typed at the tap";
  EXPECT_EQ(run.states[0]["menu"].size(), 3u);
  EXPECT_EQ(run.states[1]["modal"]["kind"], "messagebox");
  EXPECT_TRUE(run.states[1]["menu"].is_null());
  EXPECT_EQ(run.states[2]["modal"]["caption"], "About the Gallery");
  EXPECT_TRUE(run.states[3]["modal"].is_null());
  for (const std::string& shot : shots) EXPECT_EQ(LoadPng(shot).width, 240) << shot;
}

#ifdef XVFB_RUN
// The same boxes in the window front end, where the modal loops wait on real
// time and window events rather than on the virtual clock.
TEST(Gallery, MenuMessageBoxAndDialogInTheWindowFrontEnd) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("SDL_VIDEODRIVER");
  std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
  setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);  // X keeps memory
  std::string script = TempPath("window.zvs"), shot = TempPath("window.png");
  std::ofstream(script) << "wait 200\ntap 27 307\nwait 200\nstate -\nkey escape\n"
                           "tap 98 307\nwait 200\nstate -\nscreenshot "
                        << shot
                        << "\nkey return\n"
                           "tap 212 58\nwait 200\nstate -\ntap 225 13\nwait 200\nstate -\n";
  RunResult run = RunProcess(
      XVFB_RUN,
      {"-a", "-s", "-screen 0 480x640x24 -nolisten tcp", GALLERY_EXE, "--scale", "1", "--script", script},
      60);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.states.size(), 4u) << run.out;
  EXPECT_EQ(run.states[0]["menu"].size(), 3u);
  EXPECT_EQ(run.states[1]["modal"]["kind"], "messagebox");
  EXPECT_EQ(run.states[2]["modal"]["caption"], "About the Gallery");
  EXPECT_TRUE(run.states[3]["modal"].is_null());
  EXPECT_EQ(LoadPng(shot).width, 240);
}
#endif

}  // namespace
