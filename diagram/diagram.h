// The diagram: painting the patch and the stylus handlers of the main window.
#pragma once
#include <cstdint>
#include "platform/core/types.h"

void PaintDiagram(Window window);                       // WM_PAINT
void DiagramPointerDown(Window window, LParam lParam);  // WM_LBUTTONDOWN
void DiagramPointerMove(Window window, LParam lParam);  // WM_MOUSEMOVE
void DiagramPointerUp(Window window, LParam lParam);    // WM_LBUTTONUP

// The main window's messages that belong to the diagram (the paint and the
// three above), handed to their handler: false for any other message. The
// main window's procedure routes through this, and so do the diagram's tests.
bool DiagramMessage(Window window, uint32_t message, LParam lParam);

// The module hit area: the icon square widened by the marker width on both sides.
bool InHitArea(int32_t module, int32_t x, int32_t y);

// The lowest diagram row a module may reach: inside the frame, and above the
// menu bar, which lies over the bottom of the diagram area.
int32_t ReachableBottom();
