// Headless, the clock moves only in a script's waits; once the script is
// done the main window is closed, and a program that still runs then fails.
#include "frontends/headless/headless.h"
#include "frontends/common/script.h"
#include "platform/wave/wave_virtual.h"

namespace {

void HeadlessIdle() {
  if (ScriptOpen() && StepScript() != ScriptStep::Ended) return;
  if (CloseMainWindowAtScriptEnd()) return;
  FailRun("zelvatro: the program did not end after its main window was closed");
}

}  // namespace

const FrontEnd kHeadlessFrontEnd = {
    .kind = FrontEndKind::Headless,
    .idle = HeadlessIdle,
    .wave = &kVirtualWave,
};
