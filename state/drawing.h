// The drawing resources the diagram and the panels share, made once when the
// main window is created and kept for the whole run.
#pragma once
#include "platform/core/types.h"

extern Brush* g_blackBrush;
extern Brush* g_whiteBrush;
extern Brush* g_greenBrush;
extern Brush* g_redBrush;
extern Pen* g_greenPen;
extern Pen* g_redPen;
extern Font* g_smallFont;
extern Surface* g_diagramDC;
extern Surface* g_markerDC;
