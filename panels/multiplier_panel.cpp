// The Multiplier's panel: its two inputs and its own block as three stacked
// traces, like the Adder's, except that its paint widens g_panelWidth by one
// pixel for every panel after it.
#include "panels/frame.h"
#include "panels/panels.h"
#include "state/model.h"
#include "state/layout.h"
#include "state/drawing.h"
#include "platform/ui/controls.h"
#include "platform/core/paint.h"
#include "platform/core/window.h"
#include "resources/ids.h"

static LResult OnMultiplierCreate(Window window) {
  SetPanelCaption(u"ZV - Multiplier");
  Rect client = GetClientRect(window);
  CreateFrameButtons(window, client, BS_PUSHBUTTON);
  ShowPlayState();
  return 0;
}

// Makes g_panelWidth one pixel wider than the screen; panels opened later keep
// it. It comes from the fixed screen width, not from this panel's own width,
// which already carries the extra pixel after the first time: repeated
// Multiplier panels would otherwise push Play and Help off the screen.
static LResult OnMultiplierPaint(Window window) {
  PaintInfo paint;
  Surface* surface = BeginPaint(window, &paint);
  Rect client = GetClientRect(window);
  g_panelWidth = g_diagramWidth + 1;
  DrawTwoInputTraces(window, surface, client, g_panelWidth);
  DrawPanelOutline(surface, client);
  EndPaint(window, &paint);
  return 0;
}

static LResult OnMultiplierCommand(Window window, WParam wParam) {
  switch (LowWord(wParam)) {
    case IDC_HELP: HelpCommand(window, IDD_HELP_MULTIPLIER); break;
    case IDC_PLAY: PlayCommand(); break;
  }
  return 0;
}

static LResult OnMultiplierColor(WParam surface) {
  return AnswerControlColor(surface, kPanelYellow, &kPanelBlack, g_smallFont, g_blackBrush);
}

LResult MultiplierPanelProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_CREATE: return OnMultiplierCreate(window);
    case WM_PAINT: return OnMultiplierPaint(window);
    case WM_COMMAND: return OnMultiplierCommand(window, wParam);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: return OnMultiplierColor(wParam);
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}
