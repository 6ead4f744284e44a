#include "panels/frame.h"
#include "panels/panels.h"
#include "patch/model.h"
#include "platform/controls.h"
#include "platform/paint.h"
#include "platform/window.h"
#include "resources/ids.h"

static LResult OnMicrophoneCreate(Window window) {
  SetPanelCaption(u"ZV - Microphone");
  Rect client = GetClientRect(window);
  CreateFrameButtons(window, client, BS_PUSHBUTTON);
  ShowPlayState();
  return 0;
}

static LResult OnMicrophonePaint(Window window) {
  PaintInfo paint;
  Surface* surface = BeginPaint(window, &paint);
  Rect client = GetClientRect(window);
  DrawTrace(window, surface, g_modules[g_selected].samples, 0, g_panelWidth, g_panelHeight, 1);
  DrawPanelOutline(surface, client);
  EndPaint(window, &paint);
  return 0;
}

static LResult OnMicrophoneCommand(Window window, WParam wParam) {
  switch (LowWord(wParam)) {
    case IDC_HELP:
      HelpCommand(window, IDD_HELP_MICROPHONE);
      break;
    case IDC_PLAY:
      PlayCommand();
      break;
  }
  return 0;
}

static LResult OnMicrophoneColor(WParam surface) {
  return AnswerControlColor(surface, kPanelYellow, nullptr, g_smallFont, g_blackBrush);
}

LResult MicrophonePanelProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_CREATE:
      return OnMicrophoneCreate(window);
    case WM_PAINT:
      return OnMicrophonePaint(window);
    case WM_COMMAND:
      return OnMicrophoneCommand(window, wParam);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      return OnMicrophoneColor(wParam);
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}
