// The Speaker's panel: the block that plays, as a scope trace with x1, x8
// and x32 zoom. The zoom changes only the display; the panel's creation
// evaluates the patch, so the trace is current when it opens.
#include "panels/frame.h"
#include "panels/panels.h"
#include "state/model.h"
#include "state/shared.h"
#include "state/layout.h"
#include "state/drawing.h"
#include "patch/patch.h"
#include "platform/ui/controls.h"
#include "platform/core/paint.h"
#include "platform/core/window.h"
#include "resources/ids.h"

constexpr int32_t kZoomButtonWidth = 50;
constexpr int32_t kZoomButtonHeight = 17;

struct ZoomChoice {
  int id;
  const char16_t* text;
  int32_t x;  // from the client's left edge
  int32_t zoom;
};
static const ZoomChoice kZoomChoices[] = {
    {IDC_ZOOM_X1, u"x 1", 2, 1},
    {IDC_ZOOM_X8, u"x 8", 52, 8},
    {IDC_ZOOM_X32, u"x 32", 102, 32},
};

static Window g_zoomButtons[3];

static LResult OnSpeakerCreate(Window window) {
  SetPanelCaption(u"ZV - Speaker");
  Rect client = GetClientRect(window);
  int32_t zoom = g_modules[g_selected].param;
  CreateFrameButtons(window, client, BS_DEFPUSHBUTTON);
  for (int i = 0; i < 3; i++) {
    const ZoomChoice& c = kZoomChoices[i];
    g_zoomButtons[i] =
        CreateWindowEx(0, kButtonClass, c.text, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, client.left + c.x,
                       client.top + 2, kZoomButtonWidth, kZoomButtonHeight, window, c.id, nullptr);
  }
  for (int i = 0; i < 3; i++) {
    if (kZoomChoices[i].zoom == zoom) SendMessage(g_zoomButtons[i], BM_SETCHECK, BST_CHECKED, 0);
  }
  ShowPlayState();
  // Not yet g_panel: the evaluation neither repaints this window nor marks its button.
  EvaluatePatch();
  return 0;
}

static LResult OnSpeakerPaint(Window window) {
  PaintInfo paint;
  Surface* surface = BeginPaint(window, &paint);
  Rect client = GetClientRect(window);
  FillRect(surface, client, g_blackBrush);
  const Module& speaker = g_modules[0];
  DrawTrace(window, surface, speaker.samples, g_panelHeight / 3, g_panelWidth, 2 * g_panelHeight / 3,
            uint32_t(speaker.param));
  DrawPanelOutline(surface, client);
  EndPaint(window, &paint);
  return 0;
}

// The zoom changes only the display, so the patch is not evaluated.
static void ChooseZoom(Window window, int32_t zoom) {
  g_modules[0].param = zoom;
  InvalidateRect(window, nullptr, false);
  UpdateWindow(window);
}

static LResult OnSpeakerCommand(Window window, WParam wParam) {
  switch (LowWord(wParam)) {
    case IDC_ZOOM_X1: ChooseZoom(window, 1); break;
    case IDC_ZOOM_X8: ChooseZoom(window, 8); break;
    case IDC_ZOOM_X32: ChooseZoom(window, 32); break;
    case IDC_HELP: HelpCommand(window, IDD_HELP_SPEAKER); break;
    case IDC_PLAY: PlayCommand(); break;
  }
  return 0;
}

static LResult OnSpeakerColor(WParam surface) {
  return AnswerControlColor(surface, kPanelYellow, &kPanelBlack, g_smallFont, g_blackBrush);
}

LResult SpeakerPanelProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_CREATE: return OnSpeakerCreate(window);
    case WM_PAINT: return OnSpeakerPaint(window);
    case WM_COMMAND: return OnSpeakerCommand(window, wParam);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: return OnSpeakerColor(wParam);
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}
