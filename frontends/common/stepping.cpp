// The script from the front ends' idle hooks (see stepping.h).
#include "frontends/common/stepping.h"
#include <algorithm>
#include <cstdint>
#include "frontends/common/frontend_main.h"
#include "frontends/common/script.h"
#include "frontends/common/signals.h"
#include "platform/core/clock.h"
#include "platform/core/frontend.h"

void StepScriptVirtual() {
  if (ScriptOpen() && StepScript() != ScriptStep::Ended) return;
  if (CloseMainWindowAtScriptEnd()) return;
  FailRun("zelvatro: the program did not end after its main window was closed");
}

bool StepScriptReal() {
  // SIGTERM or SIGINT: the main window closes as Exit does (once).
  if (TerminationRequested()) {
    CloseScript();
    if (CloseMainWindowAtScriptEnd()) return true;
  }
  if (!ScriptOpen()) return false;
  uint64_t target = ScriptWaitTarget();
  if (target != UINT64_MAX && ClockNow() < target) return false;
  switch (StepScript()) {
    case ScriptStep::Progress: return true;
    case ScriptStep::Ended:
      if (!CloseMainWindowAtScriptEnd()) FailRun("zelvatro: no main window to close");
      return true;
    case ScriptStep::Waiting: return false;  // for the reader's next line: it wakes the loop
  }
  return false;
}

int IdleWaitMs() {
  uint64_t due = std::min(NextClockEvent(), ScriptWaitTarget());
  if (due == UINT64_MAX) return -1;
  uint64_t now = ClockNow();
  return due <= now ? 0 : int(std::min<uint64_t>(due - now, INT32_MAX));
}
