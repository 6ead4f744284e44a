// The Volume Control's panel: the level on a slider in the upper half and
// the module's block as a trace in the lower half; every slider move
// evaluates the patch.
#include "panels/frame.h"
#include "panels/panels.h"
#include "state/model.h"
#include "state/layout.h"
#include "state/drawing.h"
#include "patch/patch.h"
#include "platform/ui/controls.h"
#include "platform/core/paint.h"
#include "platform/core/window.h"
#include "resources/ids.h"

// Ties one slider to the selected module's param. Creation shows the stored level, and a scroll
// message reads the slider, limits the value, stores it and evaluates the patch. Painting plots
// whatever samples the module holds at that moment; the scroll handler itself requests no repaint.
constexpr int32_t kMaxVolume = 100;

static Window g_volumeSlider;

// The 1 asks for a redraw. No scroll message follows, so OnVolumeScroll can call this without
// being entered again.
static void SetSlider(int32_t position) { SendMessage(g_volumeSlider, TBM_SETPOS, 1, position); }

static LResult OnVolumeCreate(Window window) {
  SetPanelCaption(u"ZV - Volume Control");
  Rect client = GetClientRect(window);
  int32_t volume = g_modules[g_selected].param;
  g_volumeSlider = CreateWindowEx(0, kTrackbarClass, u"", WS_CHILD | WS_VISIBLE | TBS_HORZ | TBS_AUTOTICKS,
                                  client.left + 2, client.top + 2, g_panelWidth - kFrameButtonInset,
                                  g_panelHeight / 2, window, IDC_VOLUME_SLIDER, nullptr);
  CreateFrameButtons(window, client, BS_PUSHBUTTON);
  ShowPlayState();
  SendMessage(g_volumeSlider, TBM_SETTICFREQ, 10, 0);
  SendMessage(g_volumeSlider, TBM_SETRANGE, 1, MakeLParam(0, kMaxVolume));
  // Set after the range, since the control keeps a position within the limits it has at that
  // moment.
  SetSlider(volume);
  return 0;
}

static LResult OnVolumePaint(Window window) {
  PaintInfo paint;
  Surface* surface = BeginPaint(window, &paint);
  Rect client = GetClientRect(window);
  // Used as both the top and the height of the trace. An odd height loses a row: 81 gives 40, so
  // the trace covers rows 40 to 79.
  int32_t half = g_panelHeight / 2;
  DrawTrace(window, surface, g_modules[g_selected].samples, half, g_panelWidth, half, 1);
  DrawPanelOutline(surface, client);
  EndPaint(window, &paint);
  return 0;
}

// Every notification of the slider stores the level and evaluates, so the
// sound follows the slider while it moves.
static LResult OnVolumeScroll(LParam lParam) {
  // The message carries the sender's handle; a scroll from any other control is ignored.
  if (WindowFromParam(lParam) != g_volumeSlider) return 0;
  int32_t volume = int32_t(SendMessage(g_volumeSlider, TBM_GETPOS, 0, 0));
  if (volume < 0) volume = 0;
  if (volume > kMaxVolume) volume = kMaxVolume;
  // Stored before EvaluatePatch, so that the evaluation works with the new level.
  g_modules[g_selected].param = volume;
  SetSlider(volume);
  EvaluatePatch();
  return 0;
}

// The slider has no case here because a horizontal trackbar reports its moves through WM_HSCROLL.
static LResult OnVolumeCommand(Window window, WParam wParam) {
  switch (LowWord(wParam)) {
    case IDC_HELP: HelpCommand(window, IDD_HELP_VOLUME); break;
    case IDC_PLAY: PlayCommand(); break;
  }
  return 0;
}

static LResult OnVolumeColor(WParam surface) {
  return AnswerControlColor(surface, kPanelYellow, nullptr, g_smallFont, g_blackBrush);
}

LResult VolumePanelProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_CREATE: return OnVolumeCreate(window);
    case WM_PAINT: return OnVolumePaint(window);
    case WM_COMMAND: return OnVolumeCommand(window, wParam);
    case WM_HSCROLL: return OnVolumeScroll(lParam);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: return OnVolumeColor(wParam);
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}
