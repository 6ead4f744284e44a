// The web front end: the program on the page's thread (web_main.cpp), the
// Web Audio wave devices (wave_web.h) and the page in page/.
//
// Implemented:
//  [X] Pointer: mouse, touch and pen as the stylus (the page's pointer events)
//  [X] Keys: named keys, letters, digits and space with Ctrl, Shift, Alt
//  [X] Text input: the characters the page types; a phone's keyboard over a box that takes typing
//  [X] Sound out: the page's sound device (an AudioWorklet) plays the loop by itself
//  [X] Sound in: the browser's microphone, once the program records
//  [X] Scaling: the page's, the largest whole number of device pixels per screen pixel
//  [X] Opened and dropped patch files, the patch kept in the address
// Missing:
//  [ ] Script stepping: no --script (no file system); automation through window.zelvatro
//  [ ] --record and --mic files, the sound device list
//  [ ] A single instance: every tab runs a program of its own
#pragma once
#include "frontends/common/frontend_main.h"

extern const FrontEnd kWebFrontEnd;
