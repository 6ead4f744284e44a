// The panels in the real program, driven headless by scripts: the controls
// and traces on screen, the Oscillator's worked cases through typing and
// taps, Play/Stop/"....", the zoom, and the sound following the panels.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <string>
#include <vector>

#include "resources/ids.h"
#include "tests/e2e/e2e.h"

using nlohmann::json;

namespace {

constexpr uint32_t kGreen = 0x00FF00, kBlack = 0, kWhite = 0xFFFFFF, kYellow = 0xFFFF00;

std::string Tap(int x, int y) { return "tap " + std::to_string(x) + " " + std::to_string(y) + "\n"; }
// A point of the panel strip, in panel coordinates.
std::string TapPanel(int x, int y) { return Tap(x, kClientTop + y); }
std::string TapModule(int index) { return ::TapModule(PlainStartState(), index); }

// Taps the right end of the box at panel point (x, y), so the caret is after
// its text, erases characters and types text, one key at a time.
std::string Retype(int x, int y, int erase, const std::string& text) {
  std::string s = TapPanel(x, y);
  for (int i = 0; i < erase; i++) s += "key backspace\n";
  return text.empty() ? s : s + "type " + text + "\n";
}
std::string RetypeFrequency(int erase, const std::string& text) { return Retype(44, 53, erase, text); }
std::string RetypePhase(int erase, const std::string& text) { return Retype(149, 53, erase, text); }

json Control(const json& state, int id, int nth = 0) {
  for (const json& w : state["windows"]) {
    if (w["control"] == id && w["parent"] != nullptr && nth-- == 0) return w;
  }
  return nullptr;
}

// Counts the pixels of a colour inside a screen rectangle.
int Count(const Image& shot, uint32_t colour, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; y++) {
    for (int x = left; x < right; x++) n += shot.at(x, y) == colour;
  }
  return n;
}

std::vector<int16_t> ReadWav(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return {};
  std::vector<int16_t> samples(size_t(info.frames));
  sf_read_short(file, samples.data(), info.frames);
  sf_close(file);
  return samples;
}

TEST(PanelsEndToEnd, EveryPanelOnScreen) {
  struct Shot {
    std::string steps;
    const char* panelClass;
    struct {
      int left, top, right, bottom;
    } trace;  // panel coordinates of an area that must show trace; right 0: none
  };
  const Shot shots[] = {
      {TapPlay() + "wait 300\n", "SpeakerClass", {1, 28, 239, 85}},
      {TapModule(1), "OscillatorClass", {0, 0, 0, 0}},
      {TapModule(4), "VolumeClass", {1, 43, 239, 85}},
      {TapToolbar(ID_ADD_ADDER), "AdderClass", {1, 58, 239, 85}},
      {TapToolbar(ID_ADD_NOISE), "NoiseClass", {1, 1, 197, 85}},
      {TapToolbar(ID_ADD_MICROPHONE), "MicrophoneClass", {1, 1, 197, 85}},
      {TapModule(3), "MultiplierClass", {1, 0, 197, 85}},
  };
  std::string script;
  std::vector<std::string> files;
  for (const Shot& s : shots) {
    files.push_back(TempPath(std::string(s.panelClass) + ".png"));
    script += s.steps + "state -\nscreenshot " + files.back() + "\n";
  }
  RunResult run = RunZelvatro(script);
  ASSERT_EQ(run.states.size(), std::size(shots)) << run.err;
  for (size_t i = 0; i < std::size(shots); i++) {
    const Shot& s = shots[i];
    SCOPED_TRACE(s.panelClass);
    const json& state = run.states[i];
    EXPECT_EQ(state["panel"]["class"], s.panelClass);
    EXPECT_EQ(Control(state, IDC_PLAY)["rect"], json({198, 28, 238, 45}));
    EXPECT_EQ(Control(state, IDC_HELP)["rect"], json({198, 46, 238, 63}));
    Image shot = LoadPng(files[i]);
    ASSERT_EQ(shot.width, 240);
    // The green outline of the 240 by 86 strip (the Oscillator's sliders
    // cover the middle of its top row).
    for (int x : {0, 120, 239}) EXPECT_EQ(shot.at(x, kClientTop + 85), kGreen);
    for (int y : {0, 50}) {
      EXPECT_EQ(shot.at(0, kClientTop + y), kGreen);
      EXPECT_EQ(shot.at(239, kClientTop + y), kGreen);
    }
    if (s.trace.right > 0) {
      EXPECT_GT(Count(shot, kGreen, s.trace.left, kClientTop + s.trace.top, s.trace.right,
                      kClientTop + s.trace.bottom),
                100);
    }
    // Play and Help are whole: no neighbour paints over their frames.
    uint32_t ink = std::string(s.panelClass) == "OscillatorClass" ? kBlack : kYellow;
    for (int top : {kClientTop + 2, kClientTop + 20}) {
      EXPECT_EQ(Count(shot, ink, 198, top, 199, top + 17), 17) << "left edge at " << top;
      EXPECT_EQ(Count(shot, ink, 237, top, 238, top + 17), 17) << "right edge at " << top;
      EXPECT_EQ(Count(shot, ink, 198, top, 238, top + 1), 40) << "top edge at " << top;
      EXPECT_EQ(Count(shot, ink, 198, top + 16, 238, top + 17), 40) << "bottom edge at " << top;
    }
  }
  // Above the Speaker's trace the panel is black; the Oscillator's is white.
  Image speaker = LoadPng(files[0]), oscillator = LoadPng(files[1]);
  EXPECT_EQ(Count(speaker, kGreen, 160, kClientTop + 1, 196, kClientTop + 28), 0);
  EXPECT_EQ(Count(speaker, kBlack, 160, kClientTop + 1, 196, kClientTop + 28), 36 * 27);
  EXPECT_EQ(Count(oscillator, kWhite, 210, kClientTop + 40, 239, kClientTop + 85), 29 * 45);
  // The Adder was added with free inputs: its two upper thirds stay black.
  Image adder = LoadPng(files[3]);
  EXPECT_EQ(Count(adder, kGreen, 1, kClientTop + 1, 197, kClientTop + 58), 0);
}

// Oscillator 1 opens at 4 Hz and Oscillator 2 at 600 Hz; the rest is typed.
TEST(PanelsEndToEnd, OscillatorWorkedCases) {
  std::string script = TapModule(1) + "state -\n" + TapModule(2) + "state -\n" +                 // 0, 1
                       RetypeFrequency(3, "4400") + TapModule(1) + TapModule(2) + "state -\n" +  // 2
                       RetypeFrequency(4, "20000") + "state -\n" +                               // 3
                       RetypeFrequency(5, "0") + "state -\n" +                                   // 4
                       RetypeFrequency(1, "") + "state -\n" +                                    // 5
                       RetypePhase(1, "400") + "state -\n" +                                     // 6
                       RetypeFrequency(0, "") + "key backspace\ntype 440\n" + TapModule(1) + TapModule(2) +
                       "state -\n" +                     // 7
                       TapPanel(79, 48) + "state -\n" +  // 8
                       TapPanel(30, 22) + "state -\n";   // 9
  RunResult run = RunZelvatro(script);
  ASSERT_EQ(run.states.size(), 10u) << run.err;
  struct Expect {
    int range;
    int position;
    int frequency;
    const char* box;
  };
  const Expect expect[] = {
      {IDC_RANGE_X1, 4, 4, "4"},          {IDC_RANGE_X10, 60, 600, "600"},
      {IDC_RANGE_X100, 44, 4400, "4400"}, {IDC_RANGE_X100, 100, 11025, "20000"},
      {IDC_RANGE_X100, 1, 1, "0"},        {IDC_RANGE_X100, 1, 1, ""},
      {IDC_RANGE_X100, 1, 1, ""},         {IDC_RANGE_X10, 44, 440, "440"},
      {IDC_RANGE_X100, 44, 440, "440"},
  };
  for (size_t i = 0; i < std::size(expect); i++) {
    SCOPED_TRACE(i);
    const json& state = run.states[i];
    for (int id : {IDC_RANGE_X1, IDC_RANGE_X10, IDC_RANGE_X100}) {
      EXPECT_EQ(Control(state, id)["checked"], id == expect[i].range) << id;
    }
    EXPECT_EQ(Control(state, IDC_KNOB)["position"], expect[i].position);
    EXPECT_EQ(state["patch"]["modules"][i == 0 ? 1 : 2]["param"], expect[i].frequency);
    EXPECT_EQ(Control(state, IDC_FREQ_EDIT)["text"], expect[i].box);
  }
  // A tap on the frequency slider at "x 100": the frequency is its position
  // times 100, written into the box.
  const json& moved = run.states[9];
  int position = Control(moved, IDC_KNOB)["position"];
  EXPECT_NE(position, 44);
  EXPECT_EQ(moved["patch"]["modules"][2]["param"], position * 100);
  EXPECT_EQ(Control(moved, IDC_FREQ_EDIT)["text"], std::to_string(position * 100));
  EXPECT_EQ(run.states[6]["patch"]["modules"][2]["phase"], 360);
  EXPECT_EQ(Control(run.states[6], IDC_KNOB, 1)["position"], 360);
  EXPECT_EQ(Control(run.states[6], IDC_PHASE_EDIT)["text"], "400");
}

TEST(PanelsEndToEnd, WaveformRadiosStoreTheirCodes) {
  // Square at (156, 20), Triangle at (156, 40), Sine at (156, 0), 50 by 17.
  std::string script = TapModule(1) + TapPanel(175, 48) + "state -\n" + TapPanel(175, 28) + "state -\n" +
                       TapPanel(175, 8) + "state -\n";
  RunResult run = RunZelvatro(script);
  ASSERT_EQ(run.states.size(), 3u) << run.err;
  const int codes[] = {3, 2, 1};
  const int checked[] = {IDC_TRIANGLE, IDC_SQUARE, IDC_SINE};
  for (size_t i = 0; i < 3; i++) {
    EXPECT_EQ(run.states[i]["patch"]["modules"][1]["waveform"], codes[i]);
    EXPECT_EQ(Control(run.states[i], checked[i])["checked"], true);
  }
}

// A volume of 0 on one input of the Multiplier silences the output while it
// plays: the slider stores the level and evaluates.
TEST(PanelsEndToEnd, VolumeSliderSilencesTheOutput) {
  std::string wav = TempPath("volume.wav");
  std::string script =
      TapPlay() + "wait 500\n" + TapModule(4) + "wait 500\n" + TapPanel(3, 20) + "state -\nwait 1000\n";
  RunResult run = RunZelvatro(script, {"--record", wav});
  ASSERT_EQ(run.states.size(), 1u) << run.err;
  EXPECT_EQ(Control(run.states[0], IDC_VOLUME_SLIDER)["position"], 0);
  EXPECT_EQ(run.states[0]["patch"]["modules"][4]["param"], 0);
  std::vector<int16_t> samples = ReadWav(wav);
  ASSERT_GE(samples.size(), 2u * 22050u);
  int loud = 0, after = 0;
  for (size_t n = 0; n < 11025; n++) loud += samples[n] != 0;
  for (size_t n = samples.size() - 11025; n < samples.size(); n++) after += samples[n] != 0;
  EXPECT_GT(loud, 1000);
  EXPECT_EQ(after, 0);
}

// Play evaluates and restarts; Stop pauses; an added module leaves the patch
// incomplete, and Play then stays paused behind "....".
TEST(PanelsEndToEnd, PlayStopAndDots) {
  std::string script = "state -\n" + TapPlay() + "wait 200\nstate -\n" + TapPlay() + "state -\n" + TapPlay() +
                       TapToolbar(ID_ADD_VOLUME) + "state -\n" + TapPlay() + "wait 200\nstate -\n";
  RunResult run = RunZelvatro(script);
  ASSERT_EQ(run.states.size(), 5u) << run.err;
  const char* play[] = {"Play", "Stop", "Play", "....", "...."};
  const bool paused[] = {true, false, true, true, true};
  for (size_t i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(run.states[i]["panel"]["play"], play[i]);
    EXPECT_EQ(run.states[i]["patch"]["playing"], !paused[i]);
    EXPECT_EQ(run.states[i]["audio"]["outputPaused"], paused[i]);
  }
  EXPECT_EQ(run.states[3]["panel"]["class"], "VolumeClass");
}

// Every Multiplier panel makes later panels one pixel wider than the screen,
// once: however often it is opened, Play and Help stay on the screen and the
// Speaker panel's Play still starts the sound.
TEST(PanelsEndToEnd, RepeatedMultiplierPanelsKeepPlayOnScreen) {
  for (int selections : {12, 100}) {
    SCOPED_TRACE(selections);
    std::string script;
    for (int i = 0; i < selections; i++) script += TapModule(3);
    script += TapModule(0) + TapPlay() + "wait 200\nstate -\n";
    RunResult run = RunZelvatro(script);
    ASSERT_EQ(run.states.size(), 1u) << run.err;
    const json& state = run.states[0];
    EXPECT_EQ(state["panel"]["class"], "SpeakerClass");
    EXPECT_EQ(WindowOfClass(state, "SpeakerClass")["rect"], json({0, 26, 241, 112}));
    for (int id : {IDC_PLAY, IDC_HELP}) {
      json rect = Control(state, id)["rect"];
      EXPECT_EQ(rect[0], 199) << id;
      EXPECT_LE(rect[2], 240) << id;
    }
    EXPECT_EQ(state["panel"]["play"], "Stop");
    EXPECT_EQ(state["audio"]["outputPaused"], false);
  }
}

// The zoom radios change the trace only: the Speaker's record, not the sound
// or the Play button.
TEST(PanelsEndToEnd, ZoomChangesOnlyTheDisplay) {
  std::string x1 = TempPath("x1.png"), x32 = TempPath("x32.png");
  std::string script = TapPlay() + "wait 300\nstate -\nscreenshot " + x1 + "\n" + TapPanel(127, 10) +
                       "state -\nscreenshot " + x32 + "\n";
  RunResult run = RunZelvatro(script);
  ASSERT_EQ(run.states.size(), 2u) << run.err;
  EXPECT_EQ(run.states[1]["patch"]["modules"][0]["param"], 32);
  EXPECT_EQ(Control(run.states[1], IDC_ZOOM_X32)["checked"], true);
  EXPECT_EQ(Control(run.states[1], IDC_ZOOM_X1)["checked"], false);
  EXPECT_EQ(run.states[1]["panel"]["play"], "Stop");
  EXPECT_EQ(run.states[1]["audio"]["outputPaused"], false);
  Image a = LoadPng(x1), b = LoadPng(x32);
  ASSERT_EQ(a.width, 240);
  ASSERT_EQ(b.width, 240);
  int differing = 0;
  for (int y = kClientTop + 28; y < kClientTop + 85; y++) {
    for (int x = 1; x < 239; x++) differing += a.at(x, y) != b.at(x, y);
  }
  EXPECT_GT(differing, 100);
}

// The 600 Hz oscillator is changed to 400 Hz while playing. The loop keeps
// its position, so from then on the recording must match, sample for sample,
// a run that set 400 Hz before its first Play.
TEST(PanelsEndToEnd, RecordingFollowsTheOscillatorWhilePlaying) {
  std::string reference = TempPath("reference.wav"), changed = TempPath("changed.wav");
  std::string to400 = TapModule(2) + RetypeFrequency(3, "400");
  RunResult a = RunZelvatro(to400 + TapPlay() + "wait 2000\nstate -\n", {"--record", reference});
  RunResult b =
      RunZelvatro(TapPlay() + "wait 1000\n" + to400 + "wait 2000\nstate -\n", {"--record", changed});
  ASSERT_EQ(a.exitCode, 0) << a.err;
  ASSERT_EQ(b.exitCode, 0) << b.err;
  ASSERT_EQ(b.states.at(0)["patch"]["modules"][2]["param"], 400);
  std::vector<int16_t> ra = ReadWav(reference), rb = ReadWav(changed);
  ASSERT_GE(ra.size(), 16384u);
  ASSERT_GE(rb.size(), 3u * 22050u);
  // Before the change the first block played is the 600 Hz one.
  int before = 0;
  for (size_t n = 0; n < 16384; n++) before += rb[n] != ra[n];
  EXPECT_GT(before, 1000);
  // The last second, well after the change.
  int after = 0;
  for (size_t n = rb.size() - 22050; n < rb.size(); n++) after += rb[n] != ra[n % 16384];
  EXPECT_EQ(after, 0);
}

}  // namespace
