// The window front end's table: the SDL2 window and wave devices, and the
// single-instance registry that only a windowed run claims.
#include "frontends/sdl/desktop.h"
#include <limits.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include "frontends/common/frontend_main.h"
#include "frontends/common/options.h"
#include "frontends/headless/headless.h"
#include "frontends/common/instance.h"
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

bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Where Ctrl+S puts a patch without a file: the user's documents folder
// (xdg-user-dir DOCUMENTS), else the home folder.
std::string DocumentsFolder() {
  std::string folder;
  if (std::FILE* pipe = popen("xdg-user-dir DOCUMENTS 2>/dev/null", "r")) {
    char line[PATH_MAX];
    if (std::fgets(line, sizeof line, pipe)) folder = line;
    pclose(pipe);
  }
  while (!folder.empty() && folder.back() == '\n') folder.pop_back();
  if (IsFolder(folder)) return folder;
  const char* home = std::getenv("HOME");
  return home && IsFolder(home) ? std::string(home) : std::string();
}

// A file a second start handed over, or one dropped on the window.
void OpenFromUser(const char* utf8Path) {
  if (const PatchHooks* patches = ProgramPatches()) patches->requestOpen(utf8Path);
}

bool Open(const FrontEndOptions& options, std::string* error) {
  if (const PatchHooks* patches = ProgramPatches()) {
    patches->setSaveFolder(DocumentsFolder);
    g_instanceOpenFile = OpenFromUser;
  }
  return StartSdlWindow(options.scale, error);
}

// A second start on a display hands over before it opens a window or a file
// (the running program opens the file instead). A script or a recording is
// work only a program of its own can do.
int HandOver(const FrontEndOptions& options) {
  if (!options.patchFile.empty()) {
    char* absolute = realpath(options.patchFile.c_str(), nullptr);
    SetInstanceFileToOpen(absolute ? std::string(absolute) : options.patchFile);
    std::free(absolute);
  }
  return StartInstanceRegistry(!options.script.empty() || !options.recordFile.empty());
}

// Its listener may raise the window, so it stops first.
void Close() {
  StopInstanceRegistry();
  StopSdlWindow();
}

}  // namespace

const FrontEnd kSdlFrontEnd = {
    .name = "window",
    .clock = ClockKind::Real,
    .available = DisplayPresent,
    .open = Open,
    .close = Close,
    .idle = SdlIdle,
    .wave = &kSdlWave,
    .listAudioDevices = ListSdlAudioDevices,
    .handOver = HandOver,
};

int RunDesktop(int argc, char** argv, const ProgramEntry& program) {
  return RunFrontEnd(argc, argv, program, {&kSdlFrontEnd, &kHeadlessFrontEnd});
}
