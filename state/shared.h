// The UI state the main window shares with the panels, the diagram and the
// editing commands: the windows, Play, the panel classes. GUI thread only.
#pragma once
#include <cstdint>
#include "state/model.h"
#include "platform/core/types.h"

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

// Destroys the open panel, makes index the selected module and creates its panel.
void OpenSelectedPanel(int32_t index);
// Invalidates the whole main window without erasing and paints it at once.
void RepaintMainWindow();
// Modal box captioned "Error" with an OK button, owned by the main window.
void ShowErrorBox(const char16_t* text);
