// What a front end (frontends/) and in-process tests need from the platform beyond
// the program's own interfaces: start-up, the composed screen, input
// injection, screenshots, the idle hook that drives scripts, and wake-ups.
//
// Typical headless use (tests):
//   InitPlatform(ClockKind::Virtual);   // virtual clock at 0, empty window table
//   ... create windows, InjectPointer(WM_LBUTTONDOWN, 10, 40), PumpPendingMessages();
//   AdvanceClockTo(ClockNow() + 250);       // timers fire in order, messages run
//   const uint32_t* px = ComposeScreen();   // 240 x 320, row-major 0x00RRGGBB
//
// The screen: 240 by 320 pixels. Rows 0-25 are the top bar, drawn by the
// platform over everything else: the foreground top-level window's caption,
// plus whatever the top-bar paint hook adds (the Done button of full-screen
// dialogs). Below it the visible top-level windows are composed from their
// own backing stores, back to front; windows with WS_EX_TOPMOST stay above
// the others (the menu bar).
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include "platform/core/types.h"

constexpr int kScreenWidth = 240;
constexpr int kScreenHeight = 320;
constexpr int kTopBarHeight = 26;

// The clock a run goes by: virtual (it moves only when told, from 0) or the
// real one.
enum class ClockKind { Virtual, Real };

// Resets every piece of platform state (windows, queue, timers, focus,
// capture, quit flag, the screen surface, hooks of this header) and picks the
// clock. Registered classes, clock clients, state hooks and describers
// survive, so tests may call it before each case; the program's classes
// register once per process.
void InitPlatform(ClockKind clock);

// Drops what is left (windows without their messages, queue, timers) when
// the program has returned, so that nothing outlives the run unowned.
void ShutdownPlatform();

// The window the front end closes when its script ends. By default the first
// top-level window created after InitPlatform.
void SetMainWindow(Window window);
Window GetMainWindow();
// Whether the program made a main window since InitPlatform: a start that
// only handed over to a running copy made none, and did not really run.
bool MainWindowCreated();

// --- Screen --------------------------------------------------------------

// Composes the screen now and returns its pixels (kScreenWidth * kScreenHeight,
// row-major 0x00RRGGBB). Valid until the next call.
const uint32_t* ComposeScreen();
// Writes the composed screen as a PNG. On failure returns false and sets
// *error to a message naming the file.
bool SaveScreenshot(const std::string& path, std::string* error);
bool SavePng(const std::string& path, const uint32_t* pixels, int width, int height, std::string* error);
// Writes a whole file as platform/core/output_file.h describes: a regular
// file appears complete or not at all, a device or FIFO is written straight
// through. write fills the stream given (in memory) and returns false with
// *reason on failure; the message in *error is "cannot write PATH: " and the
// reason.
bool WriteWholeFile(const std::string& path,
                    const std::function<bool(std::FILE*, std::string* reason)>& write, std::string* error);

// The top bar's extras. paint draws into the bar (surface origin at the
// screen's top-left, clipped to rows 0-25) after the caption. pointer gets
// the pointer messages (WM_LBUTTONDOWN/MOVE/UP) of a drag that began in the
// bar, at screen coordinates. Either may be nullptr.
using TopBarPaintHook = void (*)(Surface* bar);
using TopBarPointerHook = void (*)(uint32_t message, int x, int y);
void SetTopBarHooks(TopBarPaintHook paint, TopBarPointerHook pointer);

// --- Input -----------------------------------------------------------------
// Injected input is queued exactly as real input is: the messages are posted
// and run when the program's loop (or any modal loop) gets them.

// WM_LBUTTONDOWN, WM_MOUSEMOVE or WM_LBUTTONUP at screen coordinates. A press
// goes to the deepest visible window under the point and captures the
// pointer, so the moves and the release of that drag go to the same window,
// also outside it. A press on a disabled window (or inside one) is dropped.
void InjectPointer(uint32_t message, int x, int y);
// WM_KEYDOWN (lParam: kMod* bits), then WM_CHAR when ch is not 0, then
// WM_KEYUP, to the focused window (the foreground window when none has focus).
void InjectKey(uint32_t virtualKey, LParam modifiers, char16_t ch);
// One WM_CHAR per UTF-16 unit.
void InjectText(const std::u16string& text);

// --- Idle and wake-up --------------------------------------------------------

// GetMessage calls the idle hook whenever the queue is empty, nothing needs
// painting and no timer is due. The hook must make progress or sleep: inject
// input, step the virtual clock (StepClock), or wait for an event (the window
// front end sleeps in its event wait until input, a wake-up or the next timer).
// Without a hook GetMessage sleeps until another thread posts a message.
// The hook may run inside any modal loop; it must not dispatch messages itself.
using IdleHook = void (*)();
void SetIdleHook(IdleHook hook);

// Called by PostMessage after queueing, on the posting thread (may be the
// audio thread): the window front end pushes an event to end its wait.
using WakeHook = void (*)();
void SetWakeHook(WakeHook hook);

// Earliest due time of a window timer or clock client, UINT64_MAX when none.
uint64_t NextClockEvent();
// One step of the virtual clock towards target: moves to the next due event
// (or to target when nothing falls due before it), posts everything due then
// and returns without running messages. True once the clock stands at target
// and nothing more is due at that time. Real clock: posts what is due and
// returns whether ClockNow() >= target.
bool StepClock(uint64_t target);

// --- Single instance across processes -----------------------------------------

// FindWindow asks find when nothing of this process matches;
// SetForegroundWindow calls raise for a handle this process does not know.
void SetRemoteWindowHooks(Window (*find)(const char16_t* className, const char16_t* title),
                          bool (*raise)(Window window));
// Brings the front end's real window to the front (window front end; a no-op
// headless). The front end installs what it does with SetRaiseHook.
void RaiseMainWindow();
void SetRaiseHook(void (*raise)());
