// The Oscillator's panel: frequency and phase as sliders and number boxes,
// the frequency range and the waveform as radio buttons. Every change is
// stored in the record at once and evaluated, so it is heard while it plays.
#include "panels/frame.h"
#include "panels/panels.h"
#include "state/model.h"
#include "state/drawing.h"
#include "patch/patch.h"
#include "platform/ui/controls.h"
#include "platform/core/paint.h"
#include "platform/core/window.h"
#include "resources/ids.h"

// Keeps the working values, the selected module's record and the controls in step. A slider move
// or a box edit is clamped, stored and shown on the matching control before EvaluatePatch runs.
// Choosing a range stores nothing: it only changes the factor RangeFactor gives the next slider or
// box event. Writing a box runs its handler again from inside the caller, so values are stored
// before a box is written.
constexpr int32_t kOscButtonWidth = 50;
constexpr int32_t kOscRowHeight = 17;
constexpr uint32_t kMaxPhase = 360;
constexpr uint16_t kFrequencyPositions = 100;
constexpr int32_t kNumberTextLength = 100;  // the boxes are read up to 99 units

// The working values, copied from the record at creation; every change
// writes them and the record together.
static uint32_t g_oscFrequency;
static uint32_t g_oscPhase;
static int32_t g_oscWaveform;

static Window g_frequencyKnob, g_phaseKnob;
static Window g_frequencyEdit, g_phaseEdit;
static Window g_rangeX1, g_rangeX10, g_rangeX100;
static Window g_sineButton, g_squareButton, g_triangleButton;

// Places a column in multiples of the slider size and drops the fraction: with client.left 0,
// factor 1.2 gives 52.8 + 2 = 54.8, so x is 54, clear of the first slider, which ends at 46.
static int32_t Column(double factor, const Rect& client) {
  return int32_t(double(kKnobSize) * factor + double(client.left + 2));
}

static Window MakeControl(Window panel, const char16_t* cls, const char16_t* text, uint32_t style, int32_t x,
                          int32_t y, int32_t cx, int32_t cy, int id) {
  return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, panel, id, nullptr);
}

// Creation order matters for the radio buttons: WS_GROUP on "X1" and on "Sine" starts a new group,
// and automatic radio buttons clear each other only within their group. Without it on "Sine",
// clicking a waveform would clear the range.
static void CreateOscillatorControls(Window w, const Rect& r) {
  const int32_t k = kKnobSize, left = r.left + 2, top = r.top;
  const int32_t phaseX = Column(2.4, r), rangeX = Column(1.2, r), waveX = Column(3.5, r);
  const uint32_t knob = TBS_HORZ | TBS_AUTOTICKS;
  const uint32_t label = uint32_t(ES_READONLY) | ES_MULTILINE | ES_CENTER;
  const uint32_t box = uint32_t(WS_BORDER) | ES_NUMBER | ES_CENTER;
  const uint32_t radio = BS_AUTORADIOBUTTON;
  g_frequencyKnob = MakeControl(w, kTrackbarClass, u"", knob, left, top, k, k, IDC_KNOB);
  g_phaseKnob = MakeControl(w, kTrackbarClass, u"", knob, phaseX, top, k, k, IDC_KNOB);
  // The two labels have id 0, which matches no case in OnOscillatorCommand, so their notifications
  // do nothing.
  MakeControl(w, kEditClass, u"Hz", label, left, top + k + 19, k, kOscRowHeight, 0);
  MakeControl(w, kEditClass, u"Phase", label, phaseX, top + k + 19, k, kOscRowHeight, 0);
  CreateFrameButtons(w, r, BS_PUSHBUTTON);
  g_rangeX1 = MakeControl(w, kButtonClass, u"X1", radio | WS_GROUP, rangeX, top, kOscButtonWidth,
                          kOscRowHeight, IDC_RANGE_X1);
  g_rangeX10 = MakeControl(w, kButtonClass, u"x 10", radio, rangeX, top + 20, kOscButtonWidth, kOscRowHeight,
                           IDC_RANGE_X10);
  g_rangeX100 = MakeControl(w, kButtonClass, u"x 100", radio, rangeX, top + 40, kOscButtonWidth,
                            kOscRowHeight, IDC_RANGE_X100);
  g_frequencyEdit =
      MakeControl(w, kEditClass, u"Frequency", box, left, top + k + 1, k, kOscRowHeight, IDC_FREQ_EDIT);
  g_phaseEdit =
      MakeControl(w, kEditClass, u"Phase", box, phaseX, top + k + 1, k, kOscRowHeight, IDC_PHASE_EDIT);
  g_sineButton = MakeControl(w, kButtonClass, u"Sine", radio | WS_GROUP, waveX, top, kOscButtonWidth,
                             kOscRowHeight, IDC_SINE);
  g_squareButton = MakeControl(w, kButtonClass, u"Square", radio, waveX, top + 20, kOscButtonWidth,
                               kOscRowHeight, IDC_SQUARE);
  g_triangleButton = MakeControl(w, kButtonClass, u"Triangle", radio, waveX, top + 40, kOscButtonWidth,
                                 kOscRowHeight, IDC_TRIANGLE);
}

static bool IsChecked(Window button) { return SendMessage(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }
static void Check(Window button) { SendMessage(button, BM_SETCHECK, BST_CHECKED, 0); }
// The 1 asks for an immediate redraw. Setting a position this way sends no WM_HSCROLL, so a box
// handler can move its slider without starting the slider's handler.
static void SetKnob(Window knob, uint32_t position) { SendMessage(knob, TBM_SETPOS, 1, LParam(position)); }

// No range checked counts as "X1".
static uint32_t RangeFactor() {
  if (IsChecked(g_rangeX100)) return 100;
  if (IsChecked(g_rangeX10)) return 10;
  return 1;
}

// Fills the buffer from its end: 360 puts '0' at index 10, '6' at 9 and '3' at 8, and the text
// starts at 8. The largest 32-bit value needs ten digits, which fit, and the do loop writes "0"
// for zero.
static void WriteNumber(Window box, uint32_t value) {
  char16_t text[12];
  int start = 11;
  text[start] = 0;
  do {
    text[--start] = char16_t(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  SetWindowText(box, text + start);
}

// The leading decimal digits of the box, 0 when there are none; a number too
// large for 32 bits saturates instead of wrapping. False for an empty box.
static bool ReadNumber(Window box, uint32_t* value) {
  char16_t text[kNumberTextLength] = {};
  if (GetWindowText(box, text, kNumberTextLength) <= 0) return false;
  uint64_t n = 0;
  for (int i = 0; text[i] >= u'0' && text[i] <= u'9'; i++) {
    n = n * 10 + uint64_t(text[i] - u'0');
    // Capped inside the loop, so n * 10 plus a digit fits in 64 bits however many digits the box
    // holds.
    if (n > UINT32_MAX) n = UINT32_MAX;
  }
  *value = uint32_t(n);
  return true;
}

// The upper limit is half the sample rate, the highest frequency that sampling can represent. The
// minimum is applied last, so it wins if the two limits ever cross.
static uint32_t ClampFrequency(uint32_t f) {
  if (f > g_sampleRate / 2) f = g_sampleRate / 2;
  if (f < g_minFrequency) f = g_minFrequency;
  return f;
}

static void StoreFrequency(uint32_t f) {
  g_oscFrequency = f;
  g_modules[g_selected].param = int32_t(f);
}

static void StorePhase(uint32_t p) {
  g_oscPhase = p;
  g_modules[g_selected].phase = int32_t(p);
}

// The range whose band holds f; 1000 Hz, in no band, opens as "x 10" at 100.
static void ShowFrequencyRange(uint32_t f) {
  if (f < 100) {
    Check(g_rangeX1);
    SetKnob(g_frequencyKnob, f);
  } else if (f <= 1000) {
    Check(g_rangeX10);
    // The division drops the last digit for the slider only: 445 shows as position 44 while the
    // record keeps 445.
    SetKnob(g_frequencyKnob, f / 10);
  } else {
    Check(g_rangeX100);
    SetKnob(g_frequencyKnob, f / 100);
  }
}

// Setting a check sends no command, so opening the panel does not pass through ChooseWaveform. A
// value other than the three leaves all of them unchecked.
static void ShowWaveform(int32_t waveform) {
  if (waveform == kSine) Check(g_sineButton);
  if (waveform == kSquare) Check(g_squareButton);
  if (waveform == kTriangle) Check(g_triangleButton);
}

static LResult OnOscillatorCreate(Window window) {
  SetPanelCaption(u"ZV - Oscillator");
  Rect client = GetClientRect(window);
  const Module& m = g_modules[g_selected];
  // Copied before the controls exist, because m refers to the live record and the box handlers
  // write to it during creation.
  g_oscFrequency = uint32_t(m.param);
  g_oscPhase = uint32_t(m.phase);
  g_oscWaveform = m.waveform;
  CreateOscillatorControls(window, client);
  // Each box notifies its handler from these writes, which stores and evaluates again.
  WriteNumber(g_frequencyEdit, g_oscFrequency);
  WriteNumber(g_phaseEdit, g_oscPhase);
  ShowPlayState();
  SendMessage(g_frequencyKnob, TBM_SETTICFREQ, 10, 0);
  SendMessage(g_frequencyKnob, TBM_SETRANGE, 1, MakeLParam(1, kFrequencyPositions));
  // Must follow the box writes. OnFrequencyBox ran while no range was checked, so it used factor 1
  // and sent 440 to the slider as 440; this call checks "x 10" and sets 44.
  ShowFrequencyRange(g_oscFrequency);
  SendMessage(g_phaseKnob, TBM_SETTICFREQ, 60, 0);
  // The range comes before the position: a trackbar starts with 0 to 100, so a phase of 270 set
  // earlier would be held at 100.
  SendMessage(g_phaseKnob, TBM_SETRANGE, 1, MakeLParam(0, kMaxPhase));
  SetKnob(g_phaseKnob, g_oscPhase);
  ShowWaveform(g_oscWaveform);
  return 0;
}

// The box keeps its text as typed, even when the stored value was clamped.
static void OnFrequencyBox() {
  uint32_t f;
  // An emptied box changes nothing, so the old frequency stays in force until a character is
  // typed.
  if (!ReadNumber(g_frequencyEdit, &f)) return;
  f = ClampFrequency(f);
  StoreFrequency(f);
  // The checked range is left alone. Typing 2500 under "x 10" asks for position 250, so the slider
  // stops at its end, 100, while the record holds 2500.
  SetKnob(g_frequencyKnob, f / RangeFactor());
  EvaluatePatch();
}

static void OnPhaseBox() {
  uint32_t p;
  if (!ReadNumber(g_phaseEdit, &p)) return;
  // Larger numbers are cut, not wrapped round: 400 becomes 360, not 40.
  if (p > kMaxPhase) p = kMaxPhase;
  StorePhase(p);
  SetKnob(g_phaseKnob, p);
  EvaluatePatch();
}

// The automatic radio button has already moved its own mark, so only the value needs storing.
static void ChooseWaveform(int32_t waveform) {
  g_oscWaveform = waveform;
  g_modules[g_selected].waveform = waveform;
  EvaluatePatch();
}

static LResult OnOscillatorCommand(Window window, WParam wParam) {
  // The notification code in the high word is not examined, so any notification from a box runs
  // its handler, not just a change of text.
  switch (LowWord(wParam)) {
    case IDC_FREQ_EDIT: OnFrequencyBox(); break;
    case IDC_PHASE_EDIT: OnPhaseBox(); break;
    case IDC_SINE: ChooseWaveform(kSine); break;
    case IDC_SQUARE: ChooseWaveform(kSquare); break;
    case IDC_TRIANGLE: ChooseWaveform(kTriangle); break;
    case IDC_HELP: HelpCommand(window, IDD_HELP_OSCILLATOR); break;
    case IDC_PLAY: PlayCommand(); break;
  }
  return 0;
}

static void OnFrequencyKnob() {
  uint32_t factor = RangeFactor();
  // With "x 100" checked and a sample rate of 8000, position 100 asks for 10000, is cut to 4000,
  // and the slider is put back to 40 below.
  uint32_t f = ClampFrequency(uint32_t(SendMessage(g_frequencyKnob, TBM_GETPOS, 0, 0)) * factor);
  StoreFrequency(f);
  // This write notifies OnFrequencyBox, which reads the same number back, stores it and evaluates.
  // The chain ends there, since moving the slider from code raises no scroll message.
  WriteNumber(g_frequencyEdit, f);
  SetKnob(g_frequencyKnob, f / factor);
  EvaluatePatch();
}

static void OnPhaseKnob() {
  uint32_t p = uint32_t(SendMessage(g_phaseKnob, TBM_GETPOS, 0, 0));
  if (p > kMaxPhase) p = kMaxPhase;
  StorePhase(p);
  WriteNumber(g_phaseEdit, p);
  SetKnob(g_phaseKnob, p);
  EvaluatePatch();
}

// The two sliders share one control number; their handles tell them apart.
static LResult OnOscillatorScroll(LParam lParam) {
  Window from = WindowFromParam(lParam);
  if (from == g_frequencyKnob) OnFrequencyKnob();
  if (from == g_phaseKnob) OnPhaseKnob();
  return 0;
}

static LResult OnOscillatorPaint(Window window) {
  PaintInfo paint;
  Surface* surface = BeginPaint(window, &paint);
  Rect client = GetClientRect(window);
  FillRect(surface, client, g_whiteBrush);
  DrawPanelOutline(surface, client);
  EndPaint(window, &paint);
  return 0;
}

// The number boxes keep their own font; every other control gets the small one.
static LResult OnOscillatorColor(WParam surface, LParam lParam) {
  Window control = WindowFromParam(lParam);
  bool box = control == g_frequencyEdit || control == g_phaseEdit;
  return AnswerControlColor(surface, kPanelBlack, &kPanelWhite, box ? nullptr : g_smallFont, g_whiteBrush);
}

LResult OscillatorPanelProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_CREATE: return OnOscillatorCreate(window);
    case WM_PAINT: return OnOscillatorPaint(window);
    case WM_COMMAND: return OnOscillatorCommand(window, wParam);
    case WM_HSCROLL: return OnOscillatorScroll(lParam);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: return OnOscillatorColor(wParam, lParam);
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}
