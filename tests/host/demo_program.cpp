// A small program on the front end for its tests: a window with a square
// that jumps to each tap and turns red, a timer started by the key "t", a
// nested message loop opened by "m" and closed by the next tap, and a main
// window that refuses to close after "x". It quits with code 5.
#include <string>
#include "frontends/sdl/desktop.h"
#include "platform/core/automation.h"
#include "platform/core/paint.h"
#include "platform/core/window.h"

namespace {

constexpr char16_t kDemoClass[] = u"DEMO";
constexpr int kSquare = 10;
constexpr uint32_t kTickTimer = 1, kTickMs = 100;
constexpr int kQuitCode = 5;

Window g_main = nullptr;
int g_taps = 0, g_ticks = 0;
int g_squareX = 20, g_squareY = 20;  // client coordinates
bool g_stubborn = false, g_inModal = false, g_modalDone = false;
std::u16string g_chars;
nlohmann::json g_keys = nlohmann::json::array();

void Paint(Window w) {
  PaintInfo info;
  Surface* s = BeginPaint(w, &info);
  FillRect(s, GetClientRect(w), GetStockBrush(StockBrush::Black));
  Brush* brush = CreateSolidBrush(g_taps ? Rgb(255, 0, 0) : Rgb(0, 255, 0));
  FillRect(s, {g_squareX, g_squareY, g_squareX + kSquare, g_squareY + kSquare}, brush);
  DeleteBrush(brush);
  SetTextColor(s, Rgb(255, 255, 0));
  SetBkMode(s, TRANSPARENT);
  std::u16string text = u"taps " + std::u16string(1, char16_t(u'0' + g_taps % 10));
  TextOut(s, 4, 270, text.c_str(), int(text.size()));
  EndPaint(w, &info);
}

// A loop of its own, as a modal box runs one: script input must reach it.
void RunNestedLoop() {
  g_inModal = true;
  g_modalDone = false;
  Message m;
  while (!g_modalDone && GetMessage(&m)) DispatchMessage(&m);
  g_inModal = false;
}

void OnKey(Window w, WParam key, LParam mods) {
  g_keys.push_back({key, mods});
  if (mods) return;
  if (key == 'T') SetTimer(w, kTickTimer, kTickMs);
  if (key == 'X') g_stubborn = true;
  if (key == 'M') RunNestedLoop();
}

LResult DemoProc(Window w, uint32_t message, WParam wp, LParam lp) {
  switch (message) {
    case WM_PAINT: Paint(w); return 0;
    case WM_LBUTTONDOWN:
      ++g_taps;
      g_squareX = PointX(lp);
      g_squareY = PointY(lp);
      if (g_inModal) g_modalDone = true;
      InvalidateRect(w, nullptr, false);
      return 0;
    case WM_TIMER:
      ++g_ticks;
      SetTimer(w, kTickTimer, kTickMs);
      return 0;
    case WM_KEYDOWN: OnKey(w, wp, lp); return 0;
    case WM_CHAR: g_chars += char16_t(wp); return 0;
    case WM_CLOSE:
      if (!g_stubborn) DestroyWindow(w);
      return 0;
    case WM_DESTROY: PostQuitMessage(kQuitCode); return 0;
    default: return DefWindowProc(w, message, wp, lp);
  }
}

void DemoState(nlohmann::json& state) {
  std::string chars;
  for (char16_t c : g_chars) chars += c < 0x80 ? char(c) : '?';
  state["demo"] = {
      {"taps", g_taps}, {"ticks", g_ticks}, {"modal", g_inModal}, {"chars", chars}, {"keys", g_keys}};
}

void Setup() {
  RegisterWindowClass({0, DemoProc, nullptr, GetStockBrush(StockBrush::Black), kDemoClass});
  AddStateHook(DemoState);
}

int Run() {
  g_main =
      CreateWindowEx(0, kDemoClass, u"Demo", WS_VISIBLE, kUseDefault, 0, kUseDefault, 0, nullptr, 0, nullptr);
  if (!g_main) return 1;
  UpdateWindow(g_main);
  Message m;
  while (GetMessage(&m)) {
    DispatchMessage(&m);
  }
  return int(m.wParam);
}

}  // namespace

int main(int argc, char** argv) { return RunDesktop(argc, argv, {Setup, Run, nullptr}); }
