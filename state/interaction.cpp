// The diagram's interaction state (see interaction.h).
#include "state/interaction.h"

// Starts the shared gesture state idle: every flag is false and each index is -1.
int32_t g_pressX = 0, g_pressY = 0;
int32_t g_pointerX = 0, g_pointerY = 0;
bool g_moveDrag = false;
bool g_connecting = false;
bool g_dragFromInput = false;
int32_t g_dragSlot = -1;
bool g_linkSelected = false;
int32_t g_selLinkModule = -1;
int32_t g_selLinkInput = -1;
