// Pieces of the main window shared between the app's files.
#pragma once
#include "platform/core/types.h"

// Adds the toolbar images and the eight toolbar buttons to the menu bar.
void AddToolbarButtons(Window bar);
// The screen layout from the main window's rectangle in screen coordinates.
void ComputeLayout(const Rect& window);
