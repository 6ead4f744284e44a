// The Oscillator panel: layout, the range chosen from the frequency, the
// number boxes and sliders kept in step, clamps, and the waveform codes.
#include "fixture.h"
#include "panels/panels.h"
#include "platform/core/automation.h"
#include "platform/ui/controls.h"
#include "platform/core/frontend.h"
#include "platform/core/paint.h"
#include "platform/core/window.h"
#include "resources/ids.h"

class OscillatorTest : public PanelTest {
 protected:
  // The record is filled in before the panel opens, because the controls take their first values
  // from it. Calling this again inside a loop reopens the panel, so each case starts from a known
  // state.
  void OpenAt(uint32_t frequency, int32_t phase = 0, int32_t waveform = 1) {
    g_modules[kOsc600].param = int32_t(frequency);
    g_modules[kOsc600].phase = phase;
    g_modules[kOsc600].waveform = waveform;
    Open(kOsc600);
  }
  // What sounds: the Oscillator as the last evaluation read it.
  const Module& Heard() { return PanelTest::Heard(kOsc600); }
  // The phase slider shares IDC_KNOB with the frequency slider, which
  // GetDlgItem finds first; the platform's window list tells them apart.
  Window PhaseKnob() {
    // The window list gives screen coordinates, so the phase slider's left edge, 107 in the panel,
    // is converted before the comparison.
    Point origin = ClientToScreen(g_panel, Point{107, 0});
    const nlohmann::json state = CollectState();
    for (const auto& w : state["windows"]) {
      if (w["control"] == IDC_KNOB && w["rect"][0] == origin.x) {
        return reinterpret_cast<Window>(uintptr_t(w["id"].get<uint64_t>()));
      }
    }
    return nullptr;
  }
  Window FrequencyKnob() { return Child(IDC_KNOB); }
  LResult Position(Window knob) { return SendMessage(knob, TBM_GETPOS, 0, 0); }
  bool Checked(int id) { return SendMessage(Child(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // A typed or pasted edit: the box's change notification runs its handler.
  void Type(int id, const char16_t* text) {
    SetWindowText(Child(id), text);
    PumpPendingMessages();
  }
  // TBM_SETPOS moves the slider without telling its parent, so the scroll message a drag would
  // cause is sent by hand. That message carries the slider's handle but not the position, which
  // the panel has to ask the slider for.
  void Slide(Window knob, int position) {
    SendMessage(knob, TBM_SETPOS, 1, position);
    SendMessage(g_panel, WM_HSCROLL, TB_THUMBTRACK, WindowParam(knob));
    PumpPendingMessages();
  }
  int32_t Frequency() { return g_modules[kOsc600].param; }
};

TEST_F(OscillatorTest, ControlsAtTheirPlaces) {
  OpenAt(600);
  struct Case {
    Window control;
    Rect rect;
    const char* text;
  };
  const Case cases[] = {
      {FrequencyKnob(), {2, 0, 46, 44}, nullptr},
      {PhaseKnob(), {107, 0, 151, 44}, nullptr},
      {Child(IDC_RANGE_X1), {54, 0, 104, 17}, "X1"},
      {Child(IDC_RANGE_X10), {54, 20, 104, 37}, "x 10"},
      {Child(IDC_RANGE_X100), {54, 40, 104, 57}, "x 100"},
      {Child(IDC_FREQ_EDIT), {2, 45, 46, 62}, "600"},
      {Child(IDC_PHASE_EDIT), {107, 45, 151, 62}, "0"},
      {Child(IDC_SINE), {156, 0, 206, 17}, "Sine"},
      {Child(IDC_SQUARE), {156, 20, 206, 37}, "Square"},
      {Child(IDC_TRIANGLE), {156, 40, 206, 57}, "Triangle"},
  };
  for (const Case& c : cases) {
    // Stops the test here if a control was not found, before its rectangle is asked for.
    ASSERT_NE(c.control, nullptr);
    Rect r = ControlRect(c.control);
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
              (std::vector<int>{c.rect.left, c.rect.top, c.rect.right, c.rect.bottom}));
    if (c.text != nullptr) {
      EXPECT_EQ(Text(c.control), c.text);
    }
  }
  // The two labels, without a control number, under the boxes.
  int labels = 0;
  const nlohmann::json state = CollectState();
  for (const auto& w : state["windows"]) {
    // The labels are of class EDIT like the number boxes, and only the control number 0 tells them
    // apart.
    if (w["class"] != "EDIT" || w["control"] != 0) continue;
    labels++;
    // The panel's top is at screen row 26, and the labels start one row below the boxes' bottom
    // edge of 62.
    EXPECT_EQ(w["rect"][1], 26 + 63);
    EXPECT_EQ(w["text"], w["rect"][0] == 2 ? "Hz" : "Phase");
  }
  EXPECT_EQ(labels, 2);
  // Black on white, no trace.
  EXPECT_EQ(Pixel(230, 70), kWhite);
  EXPECT_EQ(Pixel(0, 70), kGreen);
}

TEST_F(OscillatorTest, OpensWithTheRangeOfItsFrequency) {
  struct Case {
    uint32_t frequency;
    int range;
    int position;
  };
  // The cases sit on the edges between ranges: 99 is still X1 and 100 is already x 10, at position
  // 10. 1000 stays in x 10 because 1000 / 10 = 100 is the slider's last position. 11025 / 100
  // gives 110, past the end, so the slider stops at 100.
  for (Case c : {Case{4, IDC_RANGE_X1, 4}, Case{99, IDC_RANGE_X1, 99}, Case{100, IDC_RANGE_X10, 10},
                 Case{600, IDC_RANGE_X10, 60}, Case{1000, IDC_RANGE_X10, 100}, Case{4400, IDC_RANGE_X100, 44},
                 Case{11025, IDC_RANGE_X100, 100}}) {
    SCOPED_TRACE(c.frequency);
    // Phase 45 and waveform 3 differ from OpenAt's defaults, so a panel that ignored the record
    // would be noticed.
    OpenAt(c.frequency, 45, 3);
    for (int id : {IDC_RANGE_X1, IDC_RANGE_X10, IDC_RANGE_X100}) EXPECT_EQ(Checked(id), id == c.range);
    EXPECT_EQ(Position(FrequencyKnob()), c.position);
    // Opening must not write the slider back into the record: for 11025 that would store 100 * 100
    // = 10000.
    EXPECT_EQ(Frequency(), int32_t(c.frequency));
    EXPECT_EQ(Position(PhaseKnob()), 45);
    EXPECT_EQ(Text(Child(IDC_PHASE_EDIT)), "45");
    EXPECT_TRUE(Checked(IDC_TRIANGLE));
    EXPECT_EQ(SendMessage(FrequencyKnob(), TBM_GETRANGEMIN, 0, 0), 1);
    EXPECT_EQ(SendMessage(FrequencyKnob(), TBM_GETRANGEMAX, 0, 0), 100);
    EXPECT_EQ(SendMessage(PhaseKnob(), TBM_GETRANGEMAX, 0, 0), 360);
  }
}

// Typed into the box at "x 10": the stored value is clamped, the slider
// follows it, and the box keeps the text as typed.
TEST_F(OscillatorTest, TypedFrequencies) {
  struct Case {
    const char16_t* text;
    int32_t stored;
    int position;
  };
  // At x 10, 250 puts the slider at 25. The upper limit 11025 is half the sample rate of 22050,
  // and 0 is raised to g_minFrequency, 1. 4294967301 is 2^32 + 5, so a parse that wrapped at 32
  // bits would store 5 instead of the limit. "12abc" is read up to its first letter, and 12 / 10
  // gives position 1.
  for (Case c :
       {Case{u"250", 250, 25}, Case{u"20000", 11025, 100}, Case{u"0", 1, 1}, Case{u"4294967301", 11025, 100},
        Case{u"99999999999999", 11025, 100}, Case{u"12abc", 12, 1}}) {
    SCOPED_TRACE(Narrow(c.text));
    OpenAt(600);
    Type(IDC_FREQ_EDIT, c.text);
    EXPECT_EQ(Frequency(), c.stored);
    EXPECT_EQ(Position(FrequencyKnob()), c.position);
    EXPECT_EQ(Text(Child(IDC_FREQ_EDIT)), Narrow(c.text));
    EXPECT_EQ(Heard().param, c.stored);
  }
}

TEST_F(OscillatorTest, EmptyBoxesChangeNothing) {
  // The phase starts at 90 so that reading an empty box as 0 would show; an empty frequency read
  // as 0 would turn into 1.
  OpenAt(600, 90);
  Type(IDC_FREQ_EDIT, u"");
  Type(IDC_PHASE_EDIT, u"");
  EXPECT_EQ(Frequency(), 600);
  EXPECT_EQ(g_modules[kOsc600].phase, 90);
  EXPECT_EQ(Heard().param, 600);
  EXPECT_EQ(Heard().phase, 90);
}

TEST_F(OscillatorTest, TypedPhaseIsLimitedTo360) {
  OpenAt(600);
  Type(IDC_PHASE_EDIT, u"400");
  // The phase is cut off at 360, not wrapped round to 40.
  EXPECT_EQ(g_modules[kOsc600].phase, 360);
  EXPECT_EQ(Position(PhaseKnob()), 360);
  EXPECT_EQ(Text(Child(IDC_PHASE_EDIT)), "400");
  EXPECT_EQ(Heard().phase, 360);
  // A later value within the limit must replace the clamped one.
  Type(IDC_PHASE_EDIT, u"90");
  EXPECT_EQ(g_modules[kOsc600].phase, 90);
  EXPECT_EQ(Heard().phase, 90);
}

// Choosing a range only changes the factor of the next move.
TEST_F(OscillatorTest, RangeThenSliderGives4500) {
  OpenAt(440);
  ASSERT_TRUE(Checked(IDC_RANGE_X10));
  ASSERT_EQ(Position(FrequencyKnob()), 44);
  // The middle of the x 100 radio, which spans 54 to 104 across and 40 to 57 down. A real tap is
  // used so that the radio buttons change their own check marks.
  Point centre = ClientToScreen(g_panel, Point{79, 48});
  InjectPointer(WM_LBUTTONDOWN, centre.x, centre.y);
  InjectPointer(WM_LBUTTONUP, centre.x, centre.y);
  PumpPendingMessages();
  ASSERT_TRUE(Checked(IDC_RANGE_X100));
  EXPECT_FALSE(Checked(IDC_RANGE_X10));
  EXPECT_EQ(Frequency(), 440);
  EXPECT_EQ(Position(FrequencyKnob()), 44);
  EXPECT_EQ(Heard().param, 440);
  // Only this move applies the new factor: 45 * 100 = 4500. Until then 440 stays stored, although
  // position 44 would now mean 4400.
  Slide(FrequencyKnob(), 45);
  EXPECT_EQ(Frequency(), 4500);
  EXPECT_EQ(Text(Child(IDC_FREQ_EDIT)), "4500");
  EXPECT_EQ(Position(FrequencyKnob()), 45);
  EXPECT_EQ(Heard().param, 4500);
}

TEST_F(OscillatorTest, SlidersWriteTheBoxes) {
  // A frequency of 4 opens in the X1 range, so the slider position is the frequency itself.
  OpenAt(4);
  Slide(FrequencyKnob(), 77);
  EXPECT_EQ(Frequency(), 77);
  EXPECT_EQ(Text(Child(IDC_FREQ_EDIT)), "77");
  EXPECT_EQ(Heard().param, 77);
  Slide(PhaseKnob(), 270);
  EXPECT_EQ(g_modules[kOsc600].phase, 270);
  EXPECT_EQ(Text(Child(IDC_PHASE_EDIT)), "270");
  // Writing the box runs its change handler, which sets the slider in turn, so the position has to
  // survive that round trip.
  EXPECT_EQ(Position(PhaseKnob()), 270);
  EXPECT_EQ(Heard().phase, 270);
  // A scroll message from some other window does nothing.
  const int evaluations = doubles::g_evaluations;
  EXPECT_EQ(SendMessage(g_panel, WM_HSCROLL, TB_THUMBTRACK, WindowParam(Child(IDC_PLAY))), 0);
  EXPECT_EQ(doubles::g_evaluations, evaluations);
  EXPECT_EQ(Frequency(), 77);
}

// A tap on each radio, as the user picks a waveform by its label.
TEST_F(OscillatorTest, WaveformRadiosStoreTheirCodes) {
  struct Case {
    int y;  // the radio's middle in the panel
    int id;
    int32_t code;
  };
  OpenAt(600);
  // The panel opens on Sine, so Sine comes last and each tap really changes the selection. The y
  // values are the middles of the three radios, and 181 is the middle of their span from 156 to
  // 206.
  for (Case c : {Case{48, IDC_TRIANGLE, 3}, Case{28, IDC_SQUARE, 2}, Case{8, IDC_SINE, 1}}) {
    SCOPED_TRACE(Text(Child(c.id)));
    Point centre = ClientToScreen(g_panel, Point{181, c.y});
    InjectPointer(WM_LBUTTONDOWN, centre.x, centre.y);
    InjectPointer(WM_LBUTTONUP, centre.x, centre.y);
    PumpPendingMessages();
    EXPECT_EQ(g_modules[kOsc600].waveform, c.code);
    EXPECT_EQ(Heard().waveform, c.code);
    for (int id : {IDC_SINE, IDC_SQUARE, IDC_TRIANGLE}) EXPECT_EQ(Checked(id), id == c.id) << id;
  }
}

TEST_F(OscillatorTest, RangeRadiosAreNotCommands) {
  OpenAt(600);
  const int evaluations = doubles::g_evaluations;
  // This sends the command alone, without a tap, so the radio's own check mark plays no part; the
  // panel must neither evaluate nor touch the frequency.
  SendCommand(IDC_RANGE_X100);
  EXPECT_EQ(Frequency(), 600);
  EXPECT_EQ(doubles::g_evaluations, evaluations);
}

// The colour answer gives every control the small font except the two number
// boxes, which keep their own.
TEST_F(OscillatorTest, NumberBoxesKeepTheirOwnFont) {
  OpenAt(600);
  Surface* screen = GetSurface(nullptr);
  Surface* surface = CreateCompatibleSurface(screen);
  ReleaseSurface(nullptr, screen);
  for (int id : {IDC_FREQ_EDIT, IDC_PHASE_EDIT, IDC_RANGE_X1, IDC_SINE}) {
    // Put back for each control, so that a font left by the previous answer cannot pass for this
    // one's.
    SelectFont(surface, GetSystemFont());
    // The radios are asked with the edit message too, so the font must depend on which control is
    // named, not on the message.
    Brush* brush = reinterpret_cast<Brush*>(
        SendMessage(g_panel, WM_CTLCOLOREDIT, reinterpret_cast<WParam>(surface), WindowParam(Child(id))));
    EXPECT_EQ(GetBrushColor(brush), kWhite) << id;
    bool box = id == IDC_FREQ_EDIT || id == IDC_PHASE_EDIT;
    // SelectFont returns the font it replaces, which is how the panel's choice is read back. For a
    // number box that is still the system font selected above.
    EXPECT_EQ(SelectFont(surface, GetSystemFont()), box ? GetSystemFont() : g_smallFont) << id;
  }
  DeleteSurface(surface);
}
