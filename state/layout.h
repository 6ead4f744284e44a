// The screen layout, computed once when the main window is created.
#pragma once
#include <cstdint>

extern int32_t g_panelHeight;
extern int32_t g_panelWidth;
extern int32_t g_diagramLeft;
extern int32_t g_diagramTop;
extern int32_t g_diagramWidth;
extern int32_t g_diagramHeight;
extern int32_t g_tracePoints;
