// The headless front end: the core's virtual screen and clock, the virtual
// wave devices, and the script driving everything from the idle hook.
#pragma once
#include "frontends/common/frontend_main.h"

extern const FrontEnd kHeadlessFrontEnd;
