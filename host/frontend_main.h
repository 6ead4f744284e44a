// The front end's entry: parses the options, sets up the platform, the wave
// back end and the script, and runs a program (the real one in main.cpp, a
// demo in the tests).
#pragma once

struct ProgramEntry {
  void (*setup)();  // after the platform is ready: resources, control classes
  int (*run)();     // the program's WinMain; returns its exit code
};

// Returns the process exit code: the program's, or 2 for usage, script and
// file errors (reported on standard error).
int RunFrontEnd(int argc, char** argv, const ProgramEntry& program);

// For the idle hooks: when the script is done the main window is closed as
// Exit does. True when WM_CLOSE was posted now; false when it was already, or
// there is no main window (a program still running then would wait forever,
// so the caller ends the run).
bool CloseMainWindowAtScriptEnd();
