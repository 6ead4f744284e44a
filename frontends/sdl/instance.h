// One running program per user and display in the window front end. The first
// start claims a local socket named after the user and the display; a later
// start finds the socket taken, so FindWindow reports the running program's
// window through it and SetForegroundWindow asks that program to come to the
// front. Headless runs never use it: each is a device of its own.
#pragma once
#include <string>

// Window front end only, before the program starts: claims the socket, or
// installs the remote window hooks that reach the program holding it.
void StartInstanceRegistry();
// Stops listening and frees the socket; also runs at exit.
void StopInstanceRegistry();

// The socket logic under the hooks, by name (abstract socket namespace).
std::string InstanceRegistryName();  // from the user id and $DISPLAY
// True when this process now holds the name and listens on it; each "raise"
// request then calls onRaise on the listening thread.
bool ClaimInstanceRegistry(const std::string& name, void (*onRaise)());
// Sends one request line ("find" or "raise") to the holder of name; true
// when the holder answered.
bool AskInstanceRegistry(const std::string& name, const char* request);
