// The headless front end and its script language, on the demo program.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include "tests/support/testrun.h"

namespace {

// Has to match kQuitCode in the demo program. It differs from the 2 that these tests expect for
// errors, so it shows that the window closed and the message loop ended normally.
constexpr int kDemoQuitCode = 5;

RunResult Demo(const std::string& script, const std::vector<std::string>& extra = {}) {
  return RunFrontEndProgram(DEMO_EXE, script, extra, 60);
}

}  // namespace

// The window's client area starts 26 pixels down the screen, so screen (x, y) is client (x, y -
// 26). The tap at (100, 150) arrives as client (100, 124), and the square drawn there covers
// screen 100..109 by 150..159.
TEST(HeadlessFrontEnd, TapReachesTheProgramAndTheScreenshotShowsIt) {
  std::string before = TempPath("before.png"), after = TempPath("after.png");
  RunResult r = Demo("# a comment line\n\nstate -\nscreenshot " + before +
                     "\ntap 100 150   # trailing comment\nstate -\nscreenshot " + after + "\n");
  ASSERT_EQ(r.exitCode, kDemoQuitCode) << r.err;
  ASSERT_EQ(r.states.size(), 2u) << r.out;
  EXPECT_EQ(r.states[0]["demo"]["taps"], 0);
  EXPECT_EQ(r.states[1]["demo"]["taps"], 1);
  EXPECT_EQ(r.states[1]["caption"], "Demo");
  EXPECT_EQ(r.states[1]["windows"][0]["rect"], nlohmann::json({0, 26, 240, 320}));
  Image a = LoadPng(before), b = LoadPng(after);
  ASSERT_EQ(a.width, 240);
  ASSERT_EQ(b.height, 320);
  // Client (20, 20) is screen (20, 46), so this point lies five pixels inside the square.
  EXPECT_EQ(a.at(25, 51), 0x00FF00u);    // the square at client (20, 20)
  EXPECT_EQ(b.at(105, 155), 0xFF0000u);  // moved to the tap and turned red
  // Each paint fills the client area with black first, which wipes the square from its old place.
  EXPECT_EQ(b.at(25, 51), 0u);
  EXPECT_EQ(b.at(5, 5), 0x000080u);  // the top bar
}

// The demo sets its 100 ms timer again on each tick. Ticks at 100, 200 and 300 give three by 350;
// the further 50 ms reach 400, and the tick due at that very moment counts. The clock reads
// exactly 350, so the other commands take no virtual time.
TEST(HeadlessFrontEnd, WaitRunsTimersInVirtualTime) {
  RunResult r = Demo("key t\nwait 350\nstate -\nwait 50\nstate -\n");
  ASSERT_EQ(r.exitCode, kDemoQuitCode) << r.err;
  ASSERT_EQ(r.states.size(), 2u);
  EXPECT_EQ(r.states[0]["clock"], 350);
  EXPECT_EQ(r.states[0]["demo"]["ticks"], 3);
  EXPECT_EQ(r.states[1]["demo"]["ticks"], 4);
}

// The key handler does not return while the nested loop runs, so the later lines reach the program
// only if the script is also fed from that inner GetMessage. The tap sets the flag that ends the
// loop.
TEST(HeadlessFrontEnd, ScriptInputReachesANestedLoop) {
  RunResult r = Demo("key m\nstate -\nwait 10\ntap 50 60\nstate -\n");
  ASSERT_EQ(r.exitCode, kDemoQuitCode) << r.err;
  ASSERT_EQ(r.states.size(), 2u);
  EXPECT_EQ(r.states[0]["demo"]["modal"], true);
  EXPECT_EQ(r.states[1]["demo"]["modal"], false);
  EXPECT_EQ(r.states[1]["demo"]["taps"], 1);
}

// After `type`, a # and the trailing space are text, not a comment. Shift+x must not make the
// window refuse to close, since OnKey returns early when a modifier is held; the normal exit code
// depends on that.
TEST(HeadlessFrontEnd, KeysAndTypedText) {
  RunResult r = Demo("key return\ntype ab # kept \nkey ctrl+q\nkey shift+x\nkey escape\nstate -\n");
  ASSERT_EQ(r.exitCode, kDemoQuitCode) << r.err;
  ASSERT_EQ(r.states.size(), 1u);
  // Return gives \r, the typed text follows whole, ctrl+q adds no character, shift+x gives a
  // capital X and escape gives 0x1b.
  EXPECT_EQ(r.states[0]["demo"]["chars"], "\rab # kept X\x1b");
  // Typed text sends characters without key-down messages, so just the four `key` lines appear.
  // The second number is the modifier: 1 for ctrl, 2 for shift.
  EXPECT_EQ(r.states[0]["demo"]["keys"], nlohmann::json({{13, 0}, {'Q', 1}, {'X', 2}, {27, 0}}));
}

TEST(HeadlessFrontEnd, MalformedLinesStopTheRunWithTheirLineNumber) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"tap 240 10", "script:2: X 240 is outside 0..239"},
      {"tap 10", "script:2: missing Y"},
      {"frobnicate 1", "script:2: unknown command 'frobnicate'"},
      {"wait soon", "script:2: MS 'soon' is not a whole number"},
      {"key hyper+a", "script:2: unknown modifier 'hyper'"},
      {"key f13", "script:2: unknown key 'f13'"},
      {"drag 1 2 3 4 0", "script:2: STEPS 0 is outside"},
      {"tap 1 2 3", "script:2: unexpected '3'"},
      {"screenshot /nonexistent-dir/shot.png", "script:2: cannot write /nonexistent-dir/shot.png"},
  };
  for (const Case& c : cases) {
    // The bad line is the second of three. One state in the output shows that the first line ran
    // and the third did not.
    RunResult r = Demo(std::string("state -\n") + c.line + "\nstate -\n");
    EXPECT_EQ(r.exitCode, 2) << c.line;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.line << " gave: " << r.err;
    EXPECT_EQ(r.states.size(), 1u) << c.line;  // the lines before it ran
  }
}

// The key makes the demo ignore WM_CLOSE, so it never posts its quit message and the front end has
// to end the run itself.
TEST(HeadlessFrontEnd, AProgramThatOutlivesItsScriptEndsTheRun) {
  RunResult r = Demo("key x\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("did not end"), std::string::npos) << r.err;
}

TEST(FrontEndOptions, UsageErrorsAndInformation) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* text;  // in standard output for 0, else in standard error
  } cases[] = {
      {{"--help"}, 0, "--headless"},
      {{"--version"}, 0, "zelvatro "},
      {{"--bogus"}, 2, "unknown option '--bogus'"},
      {{"--headless", "--scale", "0"}, 2, "--scale"},
      {{"--headless", "--script"}, 2, "needs a value"},
      {{"--headless", "--script", "/nonexistent/s.zvs"}, 2, "/nonexistent/s.zvs"},
      {{"--wave-fault", "open-fails"}, 2, "--headless"},
      {{"--headless", "--headless"}, 2, "option --headless is given twice"},
      {{"--headless", "--record", "a.wav", "--record", "b.wav"}, 2, "option --record is given twice"},
      {{"--headless", "--script", ""}, 2, "--script needs a file name"},
      {{"--headless", "--mic", ""}, 2, "--mic needs a file name"},
      {{"--headless", "--record", ""}, 2, "--record needs a file name"},
      {{"--headless", "--scale", "2"}, 2, "--scale works only in the window front end"},
      {{"--headless", "--audio-device", "x"}, 2, "--audio-device works only in the window front end"},
      {{"--headless", "--script", "/"}, 2, "cannot read script /: Is a directory"},
  };
  for (const Case& c : cases) {
    RunResult r = RunProcess(DEMO_EXE, c.args, 60);
    EXPECT_EQ(r.exitCode, c.code) << c.text;
    // Information goes to standard output and errors to standard error; looking in one stream
    // alone also catches a message sent to the wrong one.
    const std::string& where = c.code == 0 ? r.out : r.err;
    EXPECT_NE(where.find(c.text), std::string::npos) << c.text << ": " << r.out << r.err;
  }
}

TEST(FrontEndOptions, WithoutADisplayItSaysHowToRunHeadless) {
  // The child inherits this process's environment, so the variables are removed here before it
  // starts.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(name);
  RunResult r = RunProcess(DEMO_EXE, {}, 60);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
  // Exactly one newline: the hint is a single line, with no usage text after it.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

TEST(WindowFrontEnd, RunsAScriptInRealTimeAndSleepsWhenIdle) {
  // SDL's dummy drivers: a real window front end without a display server.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string script = TempPath("window.zvs");
  {
    // The inner scope closes the file, so the whole script is on disk before the program opens it.
    std::ofstream file(script);
    file << "tap 100 150\nkey t\nwait 1000\nstate -\n";
  }
  RunResult r = RunProcess(DEMO_EXE, {"--scale", "1", "--script", script}, 60);
  ASSERT_EQ(r.exitCode, kDemoQuitCode) << r.err;
  ASSERT_EQ(r.states.size(), 1u);
  // Real time can run late, so these are lower bounds. A second has room for ten ticks, and since
  // the timer is set again only when a tick is handled, delays add up; eight leaves a margin.
  EXPECT_GE(r.states[0]["clock"].get<int>(), 1000);
  EXPECT_EQ(r.states[0]["demo"]["taps"], 1);
  EXPECT_GE(r.states[0]["demo"]["ticks"].get<int>(), 8);  // 100 ms timer over a second
  EXPECT_LT(r.cpuSeconds, 0.5);                           // asleep between the ticks, not polling
}

namespace {

// A script on standard input that pauses: the loop goes on meanwhile (the
// 100 ms timer ticks through the second without a line), instead of
// stopping in the read until the next line comes.
TEST(WindowFrontEnd, StandardInputNeverHoldsUpTheLoop) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The script has no wait of its own: the second passes in the shell while the pipe stays open
  // without a line. The pipeline's exit status is that of its last command, the demo.
  std::string command =
      std::string("(echo 'key t'; sleep 1; echo 'state -') | ") + DEMO_EXE + " --scale 1 --script -";
  RunResult r = RunProcess("/bin/sh", {"-c", command}, 60);
  ASSERT_EQ(r.exitCode, kDemoQuitCode) << r.err;
  ASSERT_EQ(r.states.size(), 1u);
  EXPECT_GE(r.states[0]["demo"]["ticks"].get<int>(), 8);
  EXPECT_LT(r.cpuSeconds, 0.5);  // and it sleeps while it waits for the line
}

// SIGTERM or SIGINT while the window front end sleeps in a long wait: the
// run ends at once, as Exit does, instead of when the wait is over.
TEST(WindowFrontEnd, TerminationSignalsEndASleepingRun) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string script = TempPath("sleep.zvs");
  // The temporary stream is destroyed at the end of the statement, which writes the file out
  // before the shell starts.
  std::ofstream(script) << "wait 60000\n";
  for (const char* signal : {"TERM", "INT"}) {
    // The shell's sleep gives the program time to enter its wait, and `wait $pid` hands on its
    // exit code. A shell without job control starts background commands with SIGINT ignored, so
    // INT works only if the program installs a handler.
    std::string command = std::string(DEMO_EXE) + " --scale 1 --script " + script +
                          " & pid=$!; sleep 1; kill -" + signal + " $pid; wait $pid";
    auto start = std::chrono::steady_clock::now();
    RunResult r = RunProcess("/bin/sh", {"-c", command}, 60);
    // A program killed by the signal itself would give 128 + 15 = 143 for TERM, so 5 shows an
    // orderly close.
    EXPECT_EQ(r.exitCode, kDemoQuitCode) << signal << ": " << r.err;
    // The time includes the shell's one second of sleep and stays far below the 60 s wait in the
    // script.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << signal;
  }
}

}  // namespace
