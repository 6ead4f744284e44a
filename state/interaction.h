// The diagram's interaction state: set by the pointer handlers, drawn by the
// paint, used by Delete.
#pragma once
#include <cstdint>

extern int32_t g_pressX, g_pressY;      // the last press
extern int32_t g_pointerX, g_pointerY;  // the last press, move or release
extern bool g_moveDrag;
extern bool g_connecting;
extern bool g_dragFromInput;
extern int32_t g_dragSlot;
extern bool g_linkSelected;
extern int32_t g_selLinkModule;
extern int32_t g_selLinkInput;
