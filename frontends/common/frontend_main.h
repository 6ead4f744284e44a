// The front end's entry: parses the options, sets up the platform, the wave
// back end and the script, and runs a program (the real one, a demo in the
// tests) on the front end the options choose.
#pragma once
#include <initializer_list>
#include <string>
#include "platform/core/frontend.h"

struct FrontEndOptions;
struct WaveDriver;

// A program that keeps patches in files: every hook runs on the GUI thread.
struct PatchHooks {
  void (*startWith)(const std::string& file);                 // before the run; "" for the default patch
  void (*setSaveFolder)(std::string (*folder)());             // where Ctrl+S puts a patch without a file
  bool (*open)(const std::string& path, std::string* error);  // script `open`
  bool (*save)(const std::string& path, std::string* error);  // script `save`
  void (*requestOpen)(const std::string& path);               // a dropped file: opened from the queue
  // The web page's link and Open control, its address kept up to date.
  void (*startWithText)(const std::string& text, const std::string& name,
                        void (*refused)(const std::string& message));
  void (*requestOpenText)(const std::string& text, const std::string& name);
  void (*setChangedHook)(void (*changed)(const std::string& text));
  std::string (*text)();  // the patch as it stands
};

struct ProgramEntry {
  void (*setup)();                      // after the platform is ready: resources, control classes
  int (*run)();                         // the program's WinMain; returns its exit code
  const PatchHooks* patches = nullptr;  // nullptr: a program without patch files
};

// What one front end brings, each front end's own entry (its folder's main
// header declares it). Filled by name; name, clock, idle and wave are
// required, the rest may stay unset (nullptr: the front end has no such step).
struct FrontEnd {
  const char* name;  // "headless" is the one --headless runs
  ClockKind clock;
  // Whether it can run here; false stops the start with message (no display).
  bool (*available)(std::string* message) = nullptr;
  // Before the program's setup (the window); false with a message.
  bool (*open)(const FrontEndOptions& options, std::string* error) = nullptr;
  // After the program's setup, before its run (the single-instance registry).
  void (*started)() = nullptr;
  // Undoes open and started, before the platform shuts down.
  void (*close)() = nullptr;
  IdleHook idle;
  const WaveDriver* wave;
  int (*listAudioDevices)() = nullptr;  // --list-audio-devices; returns the exit code
  // Before anything of the run is opened: when another program already serves
  // this front end's display, hands the start over to it and returns the exit
  // code; -1 goes on with the start.
  int (*handOver)(const FrontEndOptions& options) = nullptr;
};

// Runs the program on one of the front ends an executable offers: with
// --headless the one named "headless", else the first of the others (the
// window, the page). Returns the process exit code: the program's, or 2 for
// usage, script and file errors (reported on standard error).
int RunFrontEnd(int argc, char** argv, const ProgramEntry& program,
                std::initializer_list<const FrontEnd*> frontEnds);

// For the idle hooks: when the script is done the main window is closed as
// Exit does. True when WM_CLOSE was posted now; false when it was already, or
// there is no main window (a program still running then would wait forever,
// so the caller ends the run).
bool CloseMainWindowAtScriptEnd();

// The running program's patch hooks; nullptr when it has none.
const PatchHooks* ProgramPatches();
