// Headless, the clock moves only in a script's waits; once the script is
// done the main window is closed, and a program that still runs then fails.
#include "frontends/headless/headless.h"
#include "frontends/common/stepping.h"
#include "platform/wave/wave_virtual.h"

const FrontEnd kHeadlessFrontEnd = {
    .name = "headless",
    .clock = ClockKind::Virtual,
    .idle = StepScriptVirtual,
    .wave = &kVirtualWave,
};
