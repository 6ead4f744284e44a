// The front end's run: options, platform set-up, the idle hooks, the program,
// and the end of the script closing the main window.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "frontends/common/frontend_main.h"
#include "frontends/common/options.h"
#include "frontends/common/script.h"
#include "frontends/common/signals.h"
#include "platform/core/frontend.h"
#include "platform/core/memory.h"
#include "platform/core/output_file.h"
#include "platform/core/window.h"
#include "platform/wave/wave_backend.h"
#include "platform/wave/wave_record.h"

namespace {

bool g_closeSent = false;
const FrontEnd* g_frontEnd = nullptr;
const PatchHooks* g_patches = nullptr;

constexpr int kOutputDrainMs = 2000;
bool g_outputsLost = false;

// After a failed run, or a start that only handed over to a running copy,
// the recording is not put under its name.
void Cleanup(bool failed) {
  CloseScript();  // its reader thread may wake the window
  if (failed || !MainWindowCreated()) DiscardWaveRecording();
  StopWaveBackend();
  std::string message;
  if (!FinishOutputs(kOutputDrainMs, &message)) {
    std::fprintf(stderr, "zelvatro: %s\n", EscapedForMessage(message).c_str());
    g_outputsLost = true;
  }
  if (g_frontEnd && g_frontEnd->close) g_frontEnd->close();
  ShutdownPlatform();
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "zelvatro: %s\n", EscapedForMessage(message).c_str());
  return 2;
}

}  // namespace

const PatchHooks* ProgramPatches() { return g_patches; }

bool CloseMainWindowAtScriptEnd() {
  if (!g_closeSent) {
    g_closeSent = true;
    Window main = GetMainWindow();
    if (main && IsWindow(main)) {
      PostMessage(main, WM_CLOSE, 0, 0);
      return true;
    }
  }
  return false;
}

namespace {

const FrontEnd* Chosen(std::initializer_list<const FrontEnd*> frontEnds, bool headless) {
  for (const FrontEnd* f : frontEnds)
    if ((std::strcmp(f->name, "headless") == 0) == headless) return f;
  return nullptr;
}

}  // namespace

int RunFrontEnd(int argc, char** argv, const ProgramEntry& program,
                std::initializer_list<const FrontEnd*> frontEnds) {
  // A reader that went away is a write error of `state -`, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  FrontEndOptions o;
  std::string error;
  if (!ParseOptions(argc, argv, &o, &error)) return Fail(error);
  EndOnTerminationSignals();
  SetOutputEndQuery(TerminationRequested);
  if (o.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (o.version) {
    std::printf("zelvatro %s\n", ZELVATRO_VERSION);
    return 0;
  }
  const FrontEnd* chosen = Chosen(frontEnds, o.headless);
  if (o.listAudioDevices) {
    for (const FrontEnd* f : frontEnds)
      if (f->listAudioDevices) return f->listAudioDevices();
    return Fail("this build has no sound devices to list");
  }
  // A build without a window says what one without a display says.
  if (!chosen)
    return Fail(o.headless ? "this build has no headless front end"
                           : "no display found; to run without one use: zelvatro --headless --script FILE");
  if (chosen->available && !chosen->available(&error)) return Fail(error);
  if (chosen->handOver) {
    int code = chosen->handOver(o);
    if (code >= 0) return code;
  }
  g_patches = program.patches;
  if (!o.patchFile.empty() && !g_patches) return Fail("this program opens no patch files");
  if (g_patches) g_patches->startWith(o.patchFile);
  if (!o.script.empty() && !OpenScript(o.script, &error)) return Fail(error);

  g_frontEnd = chosen;
  g_closeSent = false;
  InitPlatform(chosen->clock);
  if (chosen->open && !chosen->open(o, &error)) return Fail(error);
  SetRunCleanup(Cleanup);
  program.setup();
  if (chosen->started) chosen->started();
  WaveOptions wave{o.micFile, o.recordFile, o.audioDevice, o.waveFault};
  if (!StartWaveBackend(chosen->wave, wave, &error)) {
    Cleanup(false);
    return Fail(error);
  }
  if (o.failAlloc) FailNthAllocation(o.failAlloc);
  SetIdleHook(chosen->idle);
  int code = program.run();
  Cleanup(false);
  // A file error, reported where it happened.
  return WaveRecordingFailed() || g_outputsLost ? 2 : code;
}
