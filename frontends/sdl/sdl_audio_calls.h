// SDL's audio calls that may wait on the sound server (starting the audio
// subsystem, opening devices) run one after another on a thread of their
// own, so a stalled server never holds up the caller for longer than it
// chooses to wait. A call that did not return in time still runs to its end
// on that thread, or never does; the calls after it wait behind it.
//
// Closes run apart, each on a thread of its own, so a slow one holds up no
// open: SDL joins the device's thread, which sits in its poll until the
// server next asks for data (up to 2 s on an idle null sink, never on a
// stalled server), so that thread is woken with a signal until it lets go.
#pragma once
#include <SDL2/SDL.h>

#include <chrono>
#include <functional>

// Runs call on the audio call thread and waits at most `wait` for it; false
// when it did not end in time.
bool RunSdlAudioCall(std::function<void()> call, std::chrono::milliseconds wait);
// Runs call there without waiting for it.
void PostSdlAudioCall(std::function<void()> call);
// Waits at most `wait` for every call handed over so far; false when one is still running.
bool FinishSdlAudioCalls(std::chrono::milliseconds wait);
// Closes the device without waiting for it.
void CloseSdlAudioDevice(SDL_AudioDeviceID id, bool capture);
// Waits at most `wait` for the closes still running (of output devices
// only, or of all); false when one is.
bool FinishSdlAudioCloses(std::chrono::milliseconds wait, bool outputsOnly = false);
// True once a call did not end in time: SDL's audio is then never shut down
// (that would wait for the same server again), and the thread is left behind
// at exit.
bool SdlAudioCallsStuck();
// Ends the thread when nothing is stuck; it starts again with the next call.
void StopSdlAudioCalls();
