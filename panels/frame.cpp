// What every panel shares: the Play and Help buttons and their commands,
// the trace copy, the green outline and the control-colour answers. The
// panels differ only in their controls and traces, so the rest lives here.
#include "panels/frame.h"

#include "audio/audio.h"
#include "panels/panels.h"
#include "state/model.h"
#include "state/shared.h"
#include "state/drawing.h"
#include "patch/patch.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/core/paint.h"
#include "platform/core/resources.h"
#include "platform/core/window.h"
#include "resources/ids.h"

// Builds the Play and Help buttons on a panel and carries out their commands, and draws the traces
// and outline for the panels' paint handlers. The button handles are shared by the panels:
// CreateFrameButtons overwrites them, so ShowPlayState and PlayCommand change the caption on the
// panel created last. A panel therefore creates its buttons before it calls ShowPlayState. The
// g_playing flag outlives a panel, which is why a new panel's caption has to be set from it.
Window g_playButton = nullptr;
Window g_helpButton = nullptr;

void SetPanelCaption(const char16_t* caption) { SetWindowText(g_mainWindow, caption); }

static Window CreateFrameButton(Window panel, const char16_t* text, int32_t x, int32_t y, int id,
                                uint32_t style) {
  return CreateWindowEx(0, kButtonClass, text, WS_CHILD | WS_VISIBLE | style, x, y, kFrameButtonWidth,
                        kFrameButtonHeight, panel, id, nullptr);
}

void CreateFrameButtons(Window panel, const Rect& client, uint32_t style) {
  int32_t x = client.right - kFrameButtonInset;
  g_playButton = CreateFrameButton(panel, u"Play", x, client.top + 2, IDC_PLAY, style);
  g_helpButton = CreateFrameButton(panel, u"Help", x, client.top + 20, IDC_HELP, style);
}

void ShowPlayState() { SetWindowText(g_playButton, g_playing ? u"Stop" : u"Play"); }

void PlayCommand() {
  if (g_playing) {
    PauseOutput();
    SetWindowText(g_playButton, u"Play");
    g_playing = false;
    return;
  }
  // Set before evaluating, because EvaluatePatch may clear it again; setting it afterwards would
  // hide that the patch was incomplete.
  g_playing = true;
  EvaluatePatch();
  // An incomplete patch has already paused, cleared the flag and shown "....".
  if (!g_playing) return;
  RestartOutput();
  SetWindowText(g_playButton, u"Stop");
}

void HelpCommand(Window panel, int dialogId) {
  DialogBoxIndirectParam(FindDialogResource(dialogId), panel, HelpDialogProc, 0);
}

// The trace is plotted first, then copied from the top left of the shared g_traceDC to row top, so
// each trace must be copied before the next is plotted.
void DrawTrace(Window panel, Surface* surface, const int16_t* samples, int32_t top, int32_t width,
               int32_t height, uint32_t zoom) {
  PlotTrace(panel, width, height, samples, zoom);
  BitBlt(surface, 0, top, width, height, g_traceDC, 0, 0);
}

void DrawTwoInputTraces(Window panel, Surface* surface, const Rect& client, int32_t width) {
  // A client height of 200 gives 201 / 3 = 67, so the traces start at rows 0, 67 and 134.
  int32_t third = (client.bottom - client.top + 1) / 3;
  const Module& m = g_modules[g_selected];
  // An unconnected input's third keeps whatever the window shows there.
  if (m.inputs[0] != -1) DrawTrace(panel, surface, g_modules[m.inputs[0]].samples, 0, width, third, 1);
  if (m.inputs[1] != -1) {
    DrawTrace(panel, surface, g_modules[m.inputs[1]].samples, third, width, third, 1);
  }
  DrawTrace(panel, surface, m.samples, 2 * third, width, third, 1);
}

void DrawPanelOutline(Surface* surface, const Rect& client) {
  // Right and bottom are exclusive, hence the - 1; the first corner is repeated because Polyline
  // does not close the figure.
  const Point outline[] = {{client.left, client.top},
                           {client.right - 1, client.top},
                           {client.right - 1, client.bottom - 1},
                           {client.left, client.bottom - 1},
                           {client.left, client.top}};
  SelectPen(surface, g_greenPen);
  Polyline(surface, outline, 5);
}

// A null background or font leaves the surface's own setting; the brush goes back as the message's
// result.
LResult AnswerControlColor(WParam surface, Color text, const Color* background, Font* font, Brush* brush) {
  Surface* control = reinterpret_cast<Surface*>(surface);
  SetTextColor(control, text);
  if (background != nullptr) SetBkColor(control, *background);
  if (font != nullptr) SelectFont(control, font);
  return reinterpret_cast<LResult>(brush);
}
