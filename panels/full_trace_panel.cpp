// The Noise and Microphone panels differ only in caption and help dialog:
// both show their own block as one trace over the whole strip.
#include "panels/full_trace_panel.h"

#include "panels/frame.h"
#include "state/model.h"
#include "state/layout.h"
#include "state/drawing.h"
#include "platform/ui/controls.h"
#include "platform/core/paint.h"
#include "platform/core/window.h"
#include "resources/ids.h"

// Routes the messages of a panel window: creation sets up the caption and buttons, painting plots
// the samples, and commands go on to the shared Play and Help code. The caption and the help
// dialog arrive with the message, so nothing about the calling panel is stored here. The module
// drawn is the one g_selected names at paint time, so that index must be valid whenever a paint
// can arrive.
static LResult OnCreate(Window window, const char16_t* caption) {
  SetPanelCaption(caption);
  Rect client = GetClientRect(window);
  CreateFrameButtons(window, client, BS_PUSHBUTTON);
  ShowPlayState();
  return 0;
}

static LResult OnPaint(Window window) {
  PaintInfo paint;
  Surface* surface = BeginPaint(window, &paint);
  Rect client = GetClientRect(window);
  DrawTrace(window, surface, g_modules[g_selected].samples, 0, g_panelWidth, g_panelHeight, 1);
  // Drawn last, because the copied trace would otherwise cover the outline.
  DrawPanelOutline(surface, client);
  EndPaint(window, &paint);
  return 0;
}

static LResult OnCommand(Window window, WParam wParam, int helpDialog) {
  switch (LowWord(wParam)) {
    case IDC_HELP: HelpCommand(window, helpDialog); break;
    case IDC_PLAY: PlayCommand(); break;
  }
  return 0;
}

static LResult OnColor(WParam surface) {
  // With no background colour given, AnswerControlColor is asked for yellow text, the small font
  // and the black brush.
  return AnswerControlColor(surface, kPanelYellow, nullptr, g_smallFont, g_blackBrush);
}

LResult FullTracePanelMessage(Window window, uint32_t message, WParam wParam, LParam lParam,
                              const char16_t* caption, int helpDialog) {
  switch (message) {
    case WM_CREATE: return OnCreate(window, caption);
    case WM_PAINT: return OnPaint(window);
    case WM_COMMAND: return OnCommand(window, wParam, helpDialog);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: return OnColor(wParam);
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}
