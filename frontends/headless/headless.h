// The headless front end: the core's virtual screen and clock, the virtual
// wave devices, and the script driving everything from the idle hook.
//
// Implemented:
//  [X] Pointer: the stylus (one button: press, move, release) from the script
//  [X] Keys: named keys, letters, digits and space with Ctrl, Shift, Alt (`key`)
//  [X] Text input: UTF-8 text from the script (`type`)
//  [X] Sound out: the virtual device on the virtual clock; --record
//  [X] Sound in: the virtual device, from the --mic file, then silence
//  [X] Script stepping: on the virtual clock, which moves only in `wait`
// Missing:
//  [ ] Other pointer buttons, hover, wheel: a stylus has none
//  [ ] Scaling: nothing is shown (screenshots are 240 by 320)
//  [ ] Dropped files, a single instance: every run is a program of its own
#pragma once
#include "frontends/common/frontend_main.h"

extern const FrontEnd kHeadlessFrontEnd;
