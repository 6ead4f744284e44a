// The gallery on the headless front end: its screens and what its state shows.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <vector>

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

// The smallest rectangle [left, top, right, bottom) holding every pixel in
// which two screenshots differ; all zero when they are the same.
std::vector<int> Difference(const Image& a, const Image& b) {
  int left = a.width, top = a.height, right = 0, bottom = 0;
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++)
      if (a.at(x, y) != b.at(x, y)) {
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
      }
  return right == 0 ? std::vector<int>{0, 0, 0, 0} : std::vector<int>{left, top, right, bottom};
}

// The smallest rectangle holding the open menu's items with the menu's
// one-pixel frame, and the bar button under it.
std::vector<int> MenuArea(const json& state, const json& button) {
  std::vector<int> area = button["rect"].get<std::vector<int>>();
  for (const auto& item : state["menu"]) {
    const std::vector<int> r = item["rect"].get<std::vector<int>>();
    area = {std::min(area[0], r[0] - 1), std::min(area[1], r[1] - 1), std::max(area[2], r[2] + 1),
            std::max(area[3], r[3] + 1)};
  }
  return area;
}

// Each screenshot shows the step it follows: the menu draws only over its own
// area, the box and the dialog change the screen, and once each is closed the
// screen is as it was before it opened.
TEST(Gallery, ControlsMenuMessageBoxAndDialog) {
  RunResult first = RunFrontEndProgram(GALLERY_EXE, "state -\n");
  ASSERT_EQ(first.states.size(), 1u) << first.err;
  const json& start = first.states[0];
  json control = start["menubar"][0], box = start["menubar"][3];
  ASSERT_EQ(box["image"], 15);
  const std::string shots[] = {TempPath("gallery.png"), TempPath("menu.png"), TempPath("box.png"),
                               TempPath("dialog.png"), TempPath("closed.png")};
  std::string script = TapCentre(Window(start, "Square")["rect"]) + "tap 118 38\ntype 12\n" + "screenshot " +
                       shots[0] + "\n" + TapCentre(control["rect"]) + "state -\n" + "screenshot " + shots[1] +
                       "\n" + "key escape\n" + TapCentre(box["rect"]) + "state -\nscreenshot " + shots[2] +
                       "\nkey return\ntap 212 58\nstate -\n" + "screenshot " + shots[3] +
                       "\ntap 225 13\nstate -\nscreenshot " + shots[4] + "\n";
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

  std::vector<Image> images;
  for (const std::string& shot : shots) {
    images.push_back(LoadPng(shot));
    ASSERT_EQ(images.back().width, 240) << shot;
    ASSERT_EQ(images.back().height, 320) << shot;
  }
  const std::vector<int> menu = Difference(images[0], images[1]), area = MenuArea(run.states[0], control);
  EXPECT_NE(menu, std::vector<int>(4, 0)) << "the open menu is not on the screenshot";
  EXPECT_TRUE(menu[0] >= area[0] && menu[1] >= area[1] && menu[2] <= area[2] && menu[3] <= area[3])
      << "the menu changed pixels outside its area";
  EXPECT_NE(Difference(images[0], images[2]), std::vector<int>(4, 0)) << "the box is not on the screenshot";
  EXPECT_NE(Difference(images[0], images[3]), std::vector<int>(4, 0))
      << "the dialog is not on the screenshot";
  EXPECT_EQ(Difference(images[0], images[4]), std::vector<int>(4, 0))
      << "closed, the boxes left pixels behind";
}

#ifdef XVFB_RUN
// The same boxes in the window front end, where the modal loops wait on real
// time and window events rather than on the virtual clock.
TEST(Gallery, MenuMessageBoxAndDialogInTheWindowFrontEnd) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("SDL_VIDEODRIVER");
  std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
  setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);  // X keeps memory
  // The message box's screen, here and headless: the same pixels.
  auto script = [](const std::string& shot) {
    return "wait 200\ntap 27 307\nwait 200\nstate -\nkey escape\ntap 98 307\nwait 200\nstate -\nscreenshot " +
           shot + "\nkey return\ntap 212 58\nwait 200\nstate -\ntap 225 13\nwait 200\nstate -\n";
  };
  std::string file = TempPath("window.zvs"), shot = TempPath("window.png"),
              headless = TempPath("headless.png");
  std::ofstream(file) << script(shot);
  RunResult run = RunProcess(
      XVFB_RUN,
      {"-a", "-s", "-screen 0 480x640x24 -nolisten tcp", GALLERY_EXE, "--scale", "1", "--script", file}, 60);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.states.size(), 4u) << run.out;
  EXPECT_EQ(run.states[0]["menu"].size(), 3u);
  EXPECT_EQ(run.states[1]["modal"]["kind"], "messagebox");
  EXPECT_EQ(run.states[2]["modal"]["caption"], "About the Gallery");
  EXPECT_TRUE(run.states[3]["modal"].is_null());
  RunResult reference = RunFrontEndProgram(GALLERY_EXE, script(headless));
  ASSERT_EQ(reference.exitCode, 0) << reference.err;
  const Image window = LoadPng(shot), expected = LoadPng(headless);
  ASSERT_EQ(window.width, 240);
  ASSERT_EQ(window.height, 320);
  EXPECT_EQ(Difference(window, expected), std::vector<int>(4, 0))
      << "the window front end showed another screen";
}
#endif

}  // namespace
