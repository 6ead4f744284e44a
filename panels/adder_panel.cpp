// The Adder's panel: its two inputs and its own block as three stacked
// traces, with the common Play/Stop and Help buttons. It sets no value, so
// it never evaluates on its own.
#include "panels/frame.h"
#include "panels/panels.h"
#include "state/model.h"
#include "state/layout.h"
#include "state/drawing.h"
#include "platform/ui/controls.h"
#include "platform/core/paint.h"
#include "platform/core/window.h"
#include "resources/ids.h"

static LResult OnAdderCreate(Window window) {
  SetPanelCaption(u"ZV - Adder");
  Rect client = GetClientRect(window);
  CreateFrameButtons(window, client, BS_PUSHBUTTON);
  ShowPlayState();
  return 0;
}

// No fill of its own: the third of an unconnected input keeps what the window shows.
static LResult OnAdderPaint(Window window) {
  PaintInfo paint;
  Surface* surface = BeginPaint(window, &paint);
  Rect client = GetClientRect(window);
  DrawTwoInputTraces(window, surface, client, g_panelWidth);
  DrawPanelOutline(surface, client);
  EndPaint(window, &paint);
  return 0;
}

static LResult OnAdderCommand(Window window, WParam wParam) {
  switch (LowWord(wParam)) {
    case IDC_HELP: HelpCommand(window, IDD_HELP_ADDER); break;
    case IDC_PLAY: PlayCommand(); break;
  }
  return 0;
}

static LResult OnAdderColor(WParam surface) {
  return AnswerControlColor(surface, kPanelYellow, &kPanelBlack, g_smallFont, g_blackBrush);
}

LResult AdderPanelProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_CREATE: return OnAdderCreate(window);
    case WM_PAINT: return OnAdderPaint(window);
    case WM_COMMAND: return OnAdderCommand(window, wParam);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: return OnAdderColor(wParam);
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}
