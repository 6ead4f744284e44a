// The definitions of shared.h, layout.h and drawing.h.
#include "state/drawing.h"
#include "state/layout.h"
#include "state/shared.h"

#include "platform/ui/dialog.h"
#include "platform/core/window.h"

// Holds the window handles, class names, panel procedures, layout sizes and drawing resources that
// several parts of the program share, all null, zero or empty until other code fills them.
// OpenSelectedPanel replaces the one open panel with that of another entry in g_modules, while the
// other two functions repaint or report through g_mainWindow, which therefore has to exist first.
Window g_mainWindow = nullptr;
Window g_menuBar = nullptr;
Window g_panel = nullptr;
bool g_playing = false;

char16_t g_windowTitle[kClassNameLength];
char16_t g_mainClassName[kClassNameLength];
char16_t g_adderClassName[kClassNameLength];
char16_t g_multiplierClassName[kClassNameLength];
char16_t g_noiseClassName[kClassNameLength];
char16_t g_oscillatorClassName[kClassNameLength];
char16_t g_speakerClassName[kClassNameLength];
char16_t g_volumeClassName[kClassNameLength];
char16_t g_microphoneClassName[kClassNameLength];

WindowProc g_speakerPanelProc = nullptr;
WindowProc g_oscillatorPanelProc = nullptr;
WindowProc g_adderPanelProc = nullptr;
WindowProc g_multiplierPanelProc = nullptr;
WindowProc g_noisePanelProc = nullptr;
WindowProc g_volumePanelProc = nullptr;
WindowProc g_microphonePanelProc = nullptr;

int32_t g_panelHeight = 0;
int32_t g_panelWidth = 0;
int32_t g_diagramLeft = 0;
int32_t g_diagramTop = 0;
int32_t g_diagramWidth = 0;
int32_t g_diagramHeight = 0;
int32_t g_tracePoints = 0;

Brush* g_blackBrush = nullptr;
Brush* g_whiteBrush = nullptr;
Brush* g_greenBrush = nullptr;
Brush* g_redBrush = nullptr;
Pen* g_greenPen = nullptr;
Pen* g_redPen = nullptr;
Font* g_smallFont = nullptr;
Surface* g_diagramDC = nullptr;
Surface* g_markerDC = nullptr;

void OpenSelectedPanel(int32_t index) {
  if (IsWindow(g_panel)) DestroyWindow(g_panel);
  // Cleared before the index check, so that an index outside the table does not leave a handle to
  // the window just destroyed.
  g_panel = nullptr;
  // A record outside the patch has no panel (a default patch that could not be built).
  if (index < 0 || index >= g_moduleCount) return;
  // Set after the range check: a rejected index closes the panel but keeps the earlier selection.
  g_selected = index;
  const Module& m = g_modules[g_selected];
  // className is both window class and title, so the class must already be registered under that
  // string.
  g_panel = CreateWindowEx(0, m.className, m.className, WS_CHILD | WS_VISIBLE, 0, 0, g_panelWidth,
                           g_panelHeight, g_mainWindow, 0, nullptr);
}

void RepaintMainWindow() {
  InvalidateRect(g_mainWindow, nullptr, false);
  UpdateWindow(g_mainWindow);
}

void ShowErrorBox(const char16_t* text) { MessageBox(g_mainWindow, text, u"Error", MB_OK); }
