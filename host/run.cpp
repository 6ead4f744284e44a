// The front end's run: options, platform set-up, the idle hooks, the program,
// and the end of the script closing the main window.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include "host/frontend_main.h"
#include "host/options.h"
#include "host/script.h"
#include "host/sdl_window.h"
#include "platform/frontend.h"
#include "platform/memory.h"
#include "platform/wave_backend.h"
#include "platform/wave_record.h"
#include "platform/window.h"
#if __has_include("platform/instance.h")
#include "platform/instance.h"
#define ZELVATRO_HAVE_INSTANCE 1
#endif

namespace {

bool g_closeSent = false;
bool g_window = false;

void Cleanup() {
  StopWaveBackend();
#ifdef ZELVATRO_HAVE_INSTANCE
  if (g_window) StopInstanceRegistry();  // its listener may raise the window
#endif
  if (g_window) StopSdlWindow();
  ShutdownPlatform();
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "zelvatro: %s\n", message.c_str());
  return 2;
}

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// An explicit SDL video driver (dummy, offscreen, kmsdrm) needs no display server.
bool DisplayPresent() { return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("SDL_VIDEODRIVER"); }

}  // namespace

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

void HeadlessIdle() {
  if (ScriptOpen() && StepScript() != ScriptStep::Ended) return;
  if (CloseMainWindowAtScriptEnd()) return;
  FailRun("zelvatro: the program did not end after its main window was closed");
}

}  // namespace

int RunFrontEnd(int argc, char** argv, const ProgramEntry& program) {
  // A reader that went away is a write error of `state -`, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  FrontEndOptions o;
  std::string error;
  if (!ParseOptions(argc, argv, &o, &error)) return Fail(error);
  if (o.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (o.version) {
    std::printf("zelvatro %s\n", ZELVATRO_VERSION);
    return 0;
  }
  if (o.listAudioDevices) return ListAudioDevices();
  if (!o.headless && !DisplayPresent())
    return Fail("no display found; to run without one use: zelvatro --headless --script FILE");
  if (!o.script.empty() && !OpenScript(o.script, &error)) return Fail(error);

  g_window = !o.headless;
  g_closeSent = false;
  InitPlatform(o.headless ? FrontEndKind::Headless : FrontEndKind::Window);
  if (g_window && !StartSdlWindow(o.scale, &error)) return Fail(error);
  SetRunCleanup(Cleanup);
  program.setup();
#ifdef ZELVATRO_HAVE_INSTANCE
  if (g_window) StartInstanceRegistry();
#endif
  WaveOptions wave{o.micFile, o.recordFile, o.audioDevice, o.waveFault};
  if (!StartWaveBackend(o.headless ? WaveBackendKind::Virtual : WaveBackendKind::Sdl, wave, &error)) {
    Cleanup();
    return Fail(error);
  }
  if (o.failAlloc) FailNthAllocation(o.failAlloc);
  SetIdleHook(g_window ? SdlIdle : HeadlessIdle);
  int code = program.run();
  Cleanup();
  return WaveRecordingLost() ? 2 : code;  // a file error, reported by the recorder
}
