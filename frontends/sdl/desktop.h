// The window front end on SDL2 (sdl_window.h, wave_sdl.h), and the desktop
// executable's front ends: the window, and headless with --headless.
//
// Implemented:
//  [X] Pointer: the left mouse button as the stylus; moves count while it is down
//  [X] Keys: named keys (keypad Enter too), letters, digits and space with Ctrl, Shift, Alt
//  [X] Text input: SDL's text input events
//  [X] Sound out: an SDL2 device while the loop plays (--audio-device chooses); --record
//  [X] Sound in: SDL's capture device, or the --mic file in real time
//  [X] Scaling: whole-number --scale N, by default the largest that fits the display
//  [X] Script stepping: on the real clock, the script read on a thread of its own
//  [X] Dropped patch files; one program per user and display (frontends/common/instance.h)
// Missing:
//  [ ] Other mouse buttons, hover, wheel: ignored, as a stylus has none
//  [ ] Resizing the window, fractional scales
#pragma once
#include "frontends/common/frontend_main.h"

extern const FrontEnd kSdlFrontEnd;

// RunFrontEnd with both front ends: the window unless --headless.
int RunDesktop(int argc, char** argv, const ProgramEntry& program);
