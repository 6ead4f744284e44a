// The program's shared state: the module table, the shared UI state, the
// screen layout and the drawing resources that the diagram and the panels use.
// Everything here is global and lives for the whole run; it runs on the GUI
// thread only.
#pragma once
#include <cstdint>
#include "platform/core/types.h"

constexpr int32_t kMaxModules = 20;
constexpr int32_t kSamplesPerBlock = 16384;
constexpr int32_t kIconSize = 16;
constexpr int32_t kMarkerWidth = 8;
constexpr int32_t kMarkerHeight = 5;
constexpr int32_t kBarHeight = 26;
constexpr int32_t kMaxSlots = 20;
constexpr int32_t kClassNameLength = 100;
constexpr uint32_t kSampleRates[] = {8000, 11025, 22050, 44100};

using ProcessFn = void (*)(int32_t index);

struct Module {
  int32_t rect[4];  // left, top, right, bottom in diagram coordinates
  WindowProc panelProc;
  char16_t className[kClassNameLength];
  uint16_t iconId;
  uint32_t inputCount;
  uint32_t outputCount;
  int32_t inputs[kMaxSlots];
  int32_t outputs[kMaxSlots];
  ProcessFn process;
  int16_t* samples;
  int32_t param;
  int32_t phase;
  int32_t waveform;
};
enum { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

// Module table (allocated once by the main window's creation).
extern Module* g_modules;
extern int32_t g_moduleCount;
extern int32_t g_selected;
extern int32_t g_micModule;  // -1: none
extern uint32_t g_sampleRate;
extern uint32_t g_blockBytes;
extern uint32_t g_minFrequency;

// Shared UI state.
extern Window g_mainWindow;
extern Window g_menuBar;
extern Window g_panel;
extern bool g_playing;

// Class-name and title strings, loaded at start from the string resources.
extern char16_t g_windowTitle[kClassNameLength];
extern char16_t g_mainClassName[kClassNameLength];
extern char16_t g_adderClassName[kClassNameLength];
extern char16_t g_multiplierClassName[kClassNameLength];
extern char16_t g_noiseClassName[kClassNameLength];
extern char16_t g_oscillatorClassName[kClassNameLength];
extern char16_t g_speakerClassName[kClassNameLength];
extern char16_t g_volumeClassName[kClassNameLength];
extern char16_t g_microphoneClassName[kClassNameLength];

// The panel procedures, set when the panel classes are registered, so the
// module table can name them without depending on the panels.
extern WindowProc g_speakerPanelProc;
extern WindowProc g_oscillatorPanelProc;
extern WindowProc g_adderPanelProc;
extern WindowProc g_multiplierPanelProc;
extern WindowProc g_noisePanelProc;
extern WindowProc g_volumePanelProc;
extern WindowProc g_microphonePanelProc;

// Screen layout, computed once at creation.
extern int32_t g_panelHeight;
extern int32_t g_panelWidth;
extern int32_t g_diagramLeft;
extern int32_t g_diagramTop;
extern int32_t g_diagramWidth;
extern int32_t g_diagramHeight;
extern int32_t g_tracePoints;

// Shared drawing resources.
extern Brush* g_blackBrush;
extern Brush* g_whiteBrush;
extern Brush* g_greenBrush;
extern Brush* g_redBrush;
extern Pen* g_greenPen;
extern Pen* g_redPen;
extern Font* g_smallFont;
extern Surface* g_diagramDC;
extern Surface* g_markerDC;

// Diagram interaction state (set by the pointer handlers, drawn by the paint,
// used by Delete).
extern int32_t g_pressX, g_pressY;  // the last press
extern int32_t g_pointerX, g_pointerY;  // the last press, move or release
extern bool g_moveDrag;
extern bool g_connecting;
extern bool g_dragFromInput;
extern int32_t g_dragSlot;
extern bool g_linkSelected;
extern int32_t g_selLinkModule;
extern int32_t g_selLinkInput;

// Destroys the open panel, makes index the selected module and creates its panel.
void OpenSelectedPanel(int32_t index);
// Invalidates the whole main window without erasing and paints it at once.
void RepaintMainWindow();
// Modal box captioned "Error" with an OK button, owned by the main window.
void ShowErrorBox(const char16_t* text);
