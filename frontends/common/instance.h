// One running program per user and display in the window front end. The first
// start takes a lock and listens on a socket in the user's private runtime
// folder; a later start on the same display finds the lock held, asks the
// running program to come to the front (and to open a file, when it was given
// one) and ends before it opens anything of its own. Headless runs, and runs
// on SDL's dummy or offscreen video, never use it: each is a screen of its own.
//
// Both ends check that the other is the same user (SO_PEERCRED). The listener
// serves every client without blocking, each with a deadline and a bounded
// line, so no client can hold up the program, a second start or the exit.
#pragma once
#include <string>

// A second start then asks the running program to open this file (an
// absolute path; a relative one is taken from the current folder) instead of
// only coming to the front. Called by the front end before
// StartInstanceRegistry.
void SetInstanceFileToOpen(const std::string& absolutePath);
// In the running program: opens a file a second start handed over. Called on
// the GUI thread from the window front end's event handling (which may be
// inside a modal loop); nullptr ignores such requests.
extern void (*g_instanceOpenFile)(const char* utf8Path);

// Window front end only, before anything is opened: claims the display for
// this process (returns -1: go on with the start), or hands the start over to
// the program already running there and returns the exit code, having said on
// standard error what happened. workRequested (a script, a recording) makes a
// handed-over start exit 2: that work needs a program of its own.
int StartInstanceRegistry(bool workRequested);
// Stops listening and frees the socket; also runs at exit.
void StopInstanceRegistry();

// Runs the raise and open requests that arrived, on the GUI thread. The
// listener calls the wake hook (from its thread) when one arrives while none
// is waiting, so a flood of requests wakes the GUI once.
void DeliverInstanceRequests();
void SetInstanceWakeHook(void (*wake)());

// --- The parts under StartInstanceRegistry, for tests ---------------------------

// ":77", ":77.0" and "unix:77" are one display: the screen number and the
// "unix" host go; anything else (a remote host, a path) stays as it is.
std::string NormaliseDisplay(const std::string& display);
// The display this process's window would appear on, normalised; empty when
// it has none to share ($DISPLAY and $WAYLAND_DISPLAY unset, or SDL's dummy
// or offscreen video driver).
std::string InstanceDisplay();
// The user's private folder for the socket: $XDG_RUNTIME_DIR when it is a
// folder of this user that nobody else may enter, else /tmp/zelvatro-UID
// (created, and checked the same way). False with the reason when neither is.
bool InstanceFolder(std::string* folder, std::string* problem);
// Whether path is a folder of this user that nobody else may enter; create
// makes it (mode 0700) when missing and refuses a symbolic link.
bool PrivateFolder(const std::string& path, bool create, std::string* why);

// The lock's and socket's path without suffix, in that folder for that
// display; empty (with the problem) when there is no private folder.
std::string InstanceRegistryBase(const std::string& display, std::string* problem);

enum class InstanceClaim {
  Claimed,     // this process holds the display and listens
  HandedOver,  // the running program answered the request
  Alone,       // neither (a holder that does not answer or is another user): *note says why
};
// base is the folder and file name without suffix: base.lock and base.socket.
// request is "raise", or "open" with a path.
InstanceClaim ClaimOrAsk(const std::string& base, const std::string& request, std::string* note);
// Sends one request line ("find", "raise", "open PATH") to the holder of base;
// true when a holder of this user answered it.
bool AskInstanceRegistry(const std::string& base, const std::string& request);
// The request line for a file to open, and the path back from one.
std::string OpenRequest(const std::string& path);
