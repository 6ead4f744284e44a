#include "panels/frame.h"
#include "panels/panels.h"
#include "patch/model.h"
#include "platform/controls.h"
#include "platform/paint.h"
#include "platform/window.h"
#include "resources/ids.h"

static LResult OnNoiseCreate(Window window) {
  SetPanelCaption(u"ZV - Noise");
  Rect client = GetClientRect(window);
  CreateFrameButtons(window, client, BS_PUSHBUTTON);
  ShowPlayState();
  return 0;
}

static LResult OnNoisePaint(Window window) {
  PaintInfo paint;
  Surface* surface = BeginPaint(window, &paint);
  Rect client = GetClientRect(window);
  DrawTrace(window, surface, g_modules[g_selected].samples, 0, g_panelWidth, g_panelHeight, 1);
  DrawPanelOutline(surface, client);
  EndPaint(window, &paint);
  return 0;
}

static LResult OnNoiseCommand(Window window, WParam wParam) {
  switch (LowWord(wParam)) {
    case IDC_HELP:
      HelpCommand(window, IDD_HELP_NOISE);
      break;
    case IDC_PLAY:
      PlayCommand();
      break;
  }
  return 0;
}

static LResult OnNoiseColor(WParam surface) {
  return AnswerControlColor(surface, kPanelYellow, nullptr, g_smallFont, g_blackBrush);
}

LResult NoisePanelProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_CREATE:
      return OnNoiseCreate(window);
    case WM_PAINT:
      return OnNoisePaint(window);
    case WM_COMMAND:
      return OnNoiseCommand(window, wParam);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      return OnNoiseColor(wParam);
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}
