// The script interpreter: one command a line, run from the program's idle
// hook so that every command sees the program settled (its queue empty and
// everything painted), also inside modal loops.
//
//   tap X Y | press X Y | move X Y | release X Y     screen pixels 0..239, 0..319
//   drag X1 Y1 X2 Y2 [STEPS]                        press, STEPS moves (8), release
//   key COMBO                                       e.g. ctrl+a, escape, return, shift+x
//   type TEXT                                       the rest of the line, as characters
//   wait MS                                         let the clock run MS milliseconds
//   screenshot FILE.png | state FILE.json | state -
//   save FILE.zvp | open FILE.zvp                  the patch to or from a file
// `#` starts a comment (in `type`, only at the start of the line). Input
// commands inject one event per call, as a person's events come one by one.
#pragma once
#include <cstdint>
#include <string>

// Opens FILE, or standard input for "-". False with a message naming the file.
bool OpenScript(const std::string& path, std::string* error);
bool ScriptOpen();
// From now on the script is read on a thread of its own, which calls wake
// (from that thread) whenever lines or the end arrive: for a real-time loop
// that must not stop in a read. StepScript then says Waiting until a line is there.
void ReadScriptInBackground(void (*wake)());
// Stops the reading; the script then counts as ended. Safe to call twice.
void CloseScript();

enum class ScriptStep {
  Progress,  // did something: injected input, moved the clock, ran a command
  Waiting,   // (real clock) waiting for WaitTarget() or for the next line
  Ended,     // no more commands
};
// Runs the next piece of the script. A malformed line or a failed file
// ends the process with "script:LINE: message (in FILE)" and exit code 2.
ScriptStep StepScript();
// While a `wait` runs: the clock time it waits for; UINT64_MAX otherwise.
uint64_t ScriptWaitTarget();

// Ends the run with code 2 after message (the front end's cleanup runs first).
[[noreturn]] void FailRun(const std::string& message);
// Set by the front end: what must happen before any exit (wave recording...);
// failed is true on the way to exit code 2.
void SetRunCleanup(void (*cleanup)(bool failed));
