// The desktop executable's front ends: the SDL2 window, and headless.
#pragma once
#include "frontends/common/frontend_main.h"

extern const FrontEnd kSdlFrontEnd;

// RunFrontEnd with both front ends: the window unless --headless.
int RunDesktop(int argc, char** argv, const ProgramEntry& program);
