/*
 * Gives each panel test the same starting point: a virtual clock, a visible main window and a
 * nine-record patch that the shared globals point to. SetUp resets the globals and the test
 * doubles first and creates the window last. The other methods then drive the open panel through
 * messages and pump the queue before returning, so that a test looks at settled state. Window
 * classes and drawing objects are made once per process, while the patch is rebuilt for each test.
 */
#include "fixture.h"

#include <cstring>

#include "panels/panels.h"
#include "platform/ui/controls.h"
#include "platform/core/frontend.h"
#include "platform/core/paint.h"
#include "platform/core/window.h"

namespace {

// Static storage behind g_modules: what a test writes through that pointer lands here and stays
// until BuildTable rewrites the records.
Module g_table[kMaxModules];
int16_t g_blocks[kMaxModules][kSamplesPerBlock];

LResult TestMainProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

struct PanelClass {
  const char16_t* name;
  WindowProc proc;
};
const PanelClass kPanelClasses[] = {
    {u"SpeakerClass", SpeakerPanelProc}, {u"OscillatorClass", OscillatorPanelProc},
    {u"AdderClass", AdderPanelProc},     {u"MultiplierClass", MultiplierPanelProc},
    {u"NoiseClass", NoisePanelProc},     {u"MicrophoneClass", MicrophonePanelProc},
    {u"VolumeClass", VolumePanelProc},
};

// SetUp runs before each test, but the classes, brushes, pen and font outlive a test, so later
// calls return at once.
void RegisterOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterControlClasses();
  WindowClass main;
  main.style = CS_HREDRAW | CS_VREDRAW;
  main.proc = TestMainProc;
  main.background = GetStockBrush(StockBrush::Black);
  main.name = u"PanelTestMain";
  RegisterWindowClass(main);
  for (const PanelClass& c : kPanelClasses) {
    // The copy keeps the style and black background, so only the procedure and name differ.
    WindowClass cls = main;
    cls.proc = c.proc;
    cls.name = c.name;
    RegisterWindowClass(cls);
  }
  g_blackBrush = CreateSolidBrush(kBlack);
  g_whiteBrush = CreateSolidBrush(kWhite);
  g_greenPen = CreatePen(PS_SOLID, 1, kGreen);
  FontDesc font = GetFontDesc(GetSystemFont());
  font.height = 8;
  font.width = 4;
  font.weight = FW_NORMAL;
  g_smallFont = CreateFontIndirect(font);
}

void SetRecord(int index, const char16_t* cls, int32_t in0, int32_t in1, int32_t out) {
  Module& m = g_table[index];
  std::memset(&m, 0, sizeof m);
  std::memcpy(m.className, cls, (std::char_traits<char16_t>::length(cls) + 1) * sizeof(char16_t));
  // -1 marks an unconnected slot. The zeros from memset would not do, because 0 is the Speaker's
  // index.
  for (int k = 0; k < kMaxSlots; k++) m.inputs[k] = m.outputs[k] = -1;
  m.inputs[0] = in0;
  m.inputs[1] = in1;
  m.outputs[0] = out;
  // The memset also cleared this pointer, so it has to be set again before FillBlock writes
  // through it.
  m.samples = g_blocks[index];
  FillBlock(m.samples, 0);
}

// Each connection is stored at both ends and the two must agree: kVolume4 is the Multiplier's
// first input, and kMultiplier is that Volume's output. The Adder, Noise and Microphone stay
// unconnected.
void BuildTable() {
  SetRecord(kSpeaker, u"SpeakerClass", kMultiplier, -1, -1);
  g_table[kSpeaker].param = 1;
  SetRecord(kOsc4, u"OscillatorClass", -1, -1, kVolume4);
  g_table[kOsc4].param = 4;
  g_table[kOsc4].waveform = 1;
  SetRecord(kOsc600, u"OscillatorClass", -1, -1, kVolume600);
  g_table[kOsc600].param = 600;
  g_table[kOsc600].waveform = 1;
  SetRecord(kMultiplier, u"MultiplierClass", kVolume4, kVolume600, kSpeaker);
  SetRecord(kVolume4, u"VolumeClass", kOsc4, -1, kMultiplier);
  g_table[kVolume4].param = 50;
  SetRecord(kVolume600, u"VolumeClass", kOsc600, -1, kMultiplier);
  g_table[kVolume600].param = 50;
  SetRecord(kAdder, u"AdderClass", -1, -1, -1);
  SetRecord(kNoise, u"NoiseClass", -1, -1, -1);
  SetRecord(kMicrophone, u"MicrophoneClass", -1, -1, -1);
  g_modules = g_table;
  g_moduleCount = 9;
  g_selected = 0;
}

}  // namespace

void FillBlock(int16_t* block, int16_t value) {
  for (int i = 0; i < kSamplesPerBlock; i++) block[i] = value;
}

std::string Narrow(const char16_t* text) {
  std::string s;
  // Each unit is cut to a single char, so only ASCII text comes through unchanged.
  for (; *text != 0; text++) s.push_back(char(*text));
  return s;
}

void PanelTest::SetUp() {
  InitPlatform(ClockKind::Virtual);
  RegisterOnce();
  g_panelWidth = g_diagramWidth = g_tracePoints = 240;
  g_panelHeight = 86;
  g_sampleRate = 22050;
  g_minFrequency = 1;
  g_playing = false;
  g_panel = nullptr;
  BuildTable();
  doubles::g_evaluations = 0;
  std::memset(doubles::g_heard, 0, sizeof doubles::g_heard);
  doubles::g_outputRunning = doubles::g_restartedFresh = false;
  doubles::g_incomplete = false;
  main_ = CreateWindowEx(0, u"PanelTestMain", u"Zelvatro", WS_VISIBLE, kUseDefault, kUseDefault, kUseDefault,
                         kUseDefault, nullptr, 0, nullptr);
  g_mainWindow = main_;
  PumpPendingMessages();
}

void PanelTest::TearDown() {
  if (IsWindow(main_)) DestroyWindow(main_);
  g_panel = nullptr;
  g_mainWindow = nullptr;
}

void PanelTest::Open(int index) {
  OpenSelectedPanel(index);
  PumpPendingMessages();
}

Color PanelTest::Pixel(int x, int y) {
  Point p = ClientToScreen(main_, Point{x, y});
  // The composed screen is stored row by row, hence y times the width plus x.
  return ComposeScreen()[p.y * kScreenWidth + p.x];
}

Window PanelTest::Child(int id) const { return GetDlgItem(g_panel, id); }

Rect PanelTest::ControlRect(Window control) const {
  Rect r = GetWindowRect(control);
  Point origin = ClientToScreen(g_panel, Point{0, 0});
  return Rect{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
}

std::string PanelTest::Text(Window window) const {
  char16_t text[100] = {};
  GetWindowText(window, text, 100);
  return Narrow(text);
}

void PanelTest::SendCommand(int id) {
  // The high word 0 is the notification code of a button click, and the handler has finished when
  // SendMessage returns.
  SendMessage(g_panel, WM_COMMAND, MakeWParam(uint16_t(id), 0), WindowParam(Child(id)));
  PumpPendingMessages();
}
