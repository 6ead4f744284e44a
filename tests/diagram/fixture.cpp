/*
 * Gives each diagram test a fresh main window, an empty module table and idle drag state, then
 * drives the diagram by sending it stylus messages and reading back pixels. SetUp makes that state
 * anew for each test, while the window classes, brushes, pens and surfaces are made once and kept
 * for the whole run. Tests fill the table through Place and Link, act through Press, MoveTo,
 * Release or Paint, and read the outcome from the shared globals and At.
 */
#include "fixture.h"

#include <cstring>

#include "diagram/diagram.h"
#include "platform/core/frontend.h"
#include "platform/core/paint.h"
#include "platform/core/resources.h"
#include "platform/core/window.h"
#include "resources/ids.h"
#include "resources/resources.h"

int g_panelsCreated = 0;
int g_paints = 0;

namespace {

constexpr const char16_t* kMainClass = u"DiagramTestMain";
constexpr const char16_t* kPanelClass = u"DiagramTestPanel";

Module g_table[kMaxModules];

// The main window's own routing of the diagram's messages; the rest of the
// program (its creation, commands, timers) stays out.
LResult MainProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  // Counted before DiagramMessage can consume the message, so a handled paint is counted too.
  if (message == WM_PAINT) ++g_paints;
  if (DiagramMessage(window, message, lParam)) return 0;
  return DefWindowProc(window, message, wParam, lParam);
}

LResult PanelProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  if (message == WM_CREATE) ++g_panelsCreated;
  return DefWindowProc(window, message, wParam, lParam);
}

void RegisterClasses() {
  if (IsClassRegistered(kMainClass)) return;
  RegisterWindowClass(
      {CS_HREDRAW | CS_VREDRAW, MainProc, nullptr, GetStockBrush(StockBrush::Black), kMainClass});
  RegisterWindowClass(
      {CS_HREDRAW | CS_VREDRAW, PanelProc, nullptr, GetStockBrush(StockBrush::Black), kPanelClass});
}

// Made once per run, like the app's shared resources.
void CreateDrawingResources() {
  // g_diagramDC doubles as the made-already flag, so a test that sets it to null must restore it
  // before the next SetUp.
  if (g_diagramDC != nullptr) return;
  g_blackBrush = CreateSolidBrush(kBlack);
  g_whiteBrush = CreateSolidBrush(Rgb(255, 255, 255));
  g_greenBrush = CreateSolidBrush(kGreen);
  g_redBrush = CreateSolidBrush(kRed);
  g_greenPen = CreatePen(PS_SOLID, 1, kGreen);
  g_redPen = CreatePen(PS_SOLID, 1, kRed);
  Surface* screen = GetSurface(nullptr);
  g_markerDC = CreateCompatibleSurface(screen);
  SelectBitmap(g_markerDC, LoadBitmap(IDB_MARKER));
  g_diagramDC = CreateCompatibleSurface(screen);
  SelectBitmap(g_diagramDC, CreateCompatibleBitmap(screen, kWidth, 294));
  ReleaseSurface(nullptr, screen);
}

void ResetInteraction() {
  g_pressX = g_pressY = g_pointerX = g_pointerY = 0;
  g_moveDrag = g_connecting = g_dragFromInput = g_linkSelected = false;
  g_dragSlot = g_selLinkModule = g_selLinkInput = -1;
}

// Window messages carry client coordinates: with the layout of SetUp, diagram (100, 100) becomes
// client (100, 187).
LParam ClientPoint(int32_t x, int32_t y) { return MakePointParam(x + g_diagramLeft, y + g_diagramTop); }

}  // namespace

void DiagramTest::SetUp() {
  InitPlatform(ClockKind::Virtual);
  SetProgramResources(ProgramResources());
  RegisterClasses();
  CreateDrawingResources();
  g_panelHeight = 86;
  g_panelWidth = g_diagramWidth = g_tracePoints = kWidth;
  g_diagramLeft = 0;
  g_diagramTop = 87;
  g_diagramHeight = kHeight;
  g_mainWindow = CreateWindowEx(0, kMainClass, u"Diagram", WS_VISIBLE, kUseDefault, kUseDefault, kUseDefault,
                                kUseDefault, nullptr, 0, nullptr);
  g_panel = nullptr;
  std::memset(g_table, 0, sizeof g_table);
  g_modules = g_table;
  g_moduleCount = 0;
  g_selected = 0;
  ResetInteraction();
  // g_paints is left running, so tests compare its value before and after.
  g_evaluations = g_panelsCreated = 0;
}

void DiagramTest::TearDown() {
  DestroyWindow(g_mainWindow);
  g_mainWindow = g_panel = nullptr;
}

int32_t DiagramTest::Place(uint16_t iconId, uint32_t inputs, uint32_t outputs, int32_t x, int32_t y) {
  int32_t i = g_moduleCount++;
  Module& m = g_modules[i];
  m.rect[kLeft] = x - 8;
  m.rect[kTop] = y - 8;
  m.rect[kRight] = x + 8;
  m.rect[kBottom] = y + 8;
  // The panel class makes PanelProc count each panel opened for the module; the + 1 copies the
  // terminator and the 2 is the bytes of a char16_t.
  std::memcpy(m.className, kPanelClass, (std::char_traits<char16_t>::length(kPanelClass) + 1) * 2);
  m.iconId = iconId;
  m.inputCount = inputs;
  m.outputCount = outputs;
  // Zero is a real module index, so the zeroed table would read as links to the first module; -1
  // marks a slot free.
  for (int32_t k = 0; k < kMaxSlots; ++k) m.inputs[k] = m.outputs[k] = -1;
  return i;
}

void DiagramTest::Link(int32_t source, int32_t destination, int32_t slot) {
  // Writes only output 0 and leaves earlier links of either module as they are.
  g_modules[source].outputs[0] = destination;
  g_modules[destination].inputs[slot] = source;
}

void DiagramTest::Paint() { RepaintMainWindow(); }

Color DiagramTest::At(int32_t x, int32_t y) { return GetPixel(g_diagramDC, x, y); }

void DiagramTest::Press(int32_t x, int32_t y) {
  SendMessage(g_mainWindow, WM_LBUTTONDOWN, 0, ClientPoint(x, y));
}
void DiagramTest::MoveTo(int32_t x, int32_t y) {
  SendMessage(g_mainWindow, WM_MOUSEMOVE, 0, ClientPoint(x, y));
}
void DiagramTest::Release(int32_t x, int32_t y) {
  SendMessage(g_mainWindow, WM_LBUTTONUP, 0, ClientPoint(x, y));
}
