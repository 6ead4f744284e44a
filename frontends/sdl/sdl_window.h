// The window front end: the screen in a real SDL window, the mouse as the
// stylus, the keyboard to the focus. Idle means asleep in SDL's event wait.
#pragma once
#include <string>

// Opens the window at the given whole scale (0: the largest that fits the
// display). False with a message when there is no display to open it on.
bool StartSdlWindow(int scale, std::string* error);
void StopSdlWindow();
// The idle hook of the window front end (see platform/core/frontend.h).
void SdlIdle();
