// The diagram: painting the patch and the stylus handlers of the main window.
#pragma once
#include <cstdint>
#include "platform/core/types.h"

void PaintDiagram(Window window);                       // WM_PAINT
void DiagramPointerDown(Window window, LParam lParam);  // WM_LBUTTONDOWN
void DiagramPointerMove(Window window, LParam lParam);  // WM_MOUSEMOVE
void DiagramPointerUp(Window window, LParam lParam);    // WM_LBUTTONUP

// The module hit area: the icon square widened by the marker width on both sides.
bool InHitArea(int32_t module, int32_t x, int32_t y);

// The lowest diagram row a module may reach: inside the frame, and above the
// menu bar, which lies over the bottom of the diagram area.
int32_t ReachableBottom();
