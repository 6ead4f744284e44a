// The window front end's table: the SDL2 window and wave devices, and the
// single-instance registry that only a windowed run claims.
#include "frontends/sdl/desktop.h"
#include <cstdlib>
#include "frontends/common/options.h"
#include "frontends/headless/headless.h"
#include "frontends/sdl/instance.h"
#include "frontends/sdl/sdl_window.h"
#include "frontends/sdl/wave_sdl.h"

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// An explicit SDL video driver (dummy, offscreen, kmsdrm) needs no display server.
bool DisplayPresent(std::string* message) {
  if (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("SDL_VIDEODRIVER")) return true;
  *message = "no display found; to run without one use: zelvatro --headless --script FILE";
  return false;
}

bool Open(const FrontEndOptions& options, std::string* error) {
  return StartSdlWindow(options.scale, error);
}

// A second start on a display hands over before it opens a window or a file.
// A script or a recording is work only a program of its own can do.
int HandOver(const FrontEndOptions& options) {
  return StartInstanceRegistry(!options.script.empty() || !options.recordFile.empty());
}

// Its listener may raise the window, so it stops first.
void Close() {
  StopInstanceRegistry();
  StopSdlWindow();
}

}  // namespace

const FrontEnd kSdlFrontEnd = {
    FrontEndKind::Window, DisplayPresent, Open, nullptr, Close, SdlIdle, &kSdlWave,
    ListSdlAudioDevices, HandOver,
};

int RunDesktop(int argc, char** argv, const ProgramEntry& program) {
  return RunFrontEnd(argc, argv, program, {&kHeadlessFrontEnd, &kSdlFrontEnd});
}
