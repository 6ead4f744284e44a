// The window front end on SDL2.
#include "frontends/sdl/sdl_window.h"
#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include "frontends/common/frontend_main.h"
#include "frontends/common/script.h"
#include "frontends/sdl/instance.h"
#include "frontends/sdl/wave_sdl.h"
#include "platform/core/clock.h"
#include "platform/core/frontend.h"
#include "platform/core/output_file.h"
#include "platform/core/window.h"

namespace {

enum : Sint32 { kWakeCode = 0, kRaiseCode = 1, kInstanceCode = 2 };

SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;
Uint32 g_userEvent = 0;
int g_scale = 1;
bool g_stylusDown = false;
bool g_forcePresent = true;
std::vector<uint32_t> g_shown;

// Both may run on other threads (the audio thread posts, the single-instance
// listener asks for a raise): SDL_PushEvent is safe there and ends the wait.
void PushUserEvent(Sint32 code) {
  SDL_Event e;
  SDL_zero(e);
  e.type = g_userEvent;
  e.user.code = code;
  SDL_PushEvent(&e);
}
void Wake() { PushUserEvent(kWakeCode); }
void Raise() { PushUserEvent(kRaiseCode); }
void InstanceRequest() { PushUserEvent(kInstanceCode); }

int LargestScale() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  return std::max(1, std::min(usable.w / kScreenWidth, usable.h / kScreenHeight));
}

void Present() {
  const uint32_t* pixels = ComposeScreen();
  size_t count = size_t(kScreenWidth) * kScreenHeight;
  if (!g_forcePresent && std::equal(pixels, pixels + count, g_shown.begin())) return;
  std::copy(pixels, pixels + count, g_shown.begin());
  g_forcePresent = false;
  SDL_UpdateTexture(g_texture, nullptr, pixels, kScreenWidth * 4);
  SDL_RenderClear(g_renderer);
  SDL_RenderCopy(g_renderer, g_texture, nullptr, nullptr);
  SDL_RenderPresent(g_renderer);
  // Shown with its first picture, so a second start that hands over to the
  // running copy never flashes a window of its own.
  if (SDL_GetWindowFlags(g_window) & SDL_WINDOW_HIDDEN) SDL_ShowWindow(g_window);
}

void CloseRequested() {
  Window main = GetMainWindow();
  if (main && IsWindow(main))
    PostMessage(main, WM_CLOSE, 0, 0);
  else
    PostQuitMessage(0);
}

int ScreenX(int x) { return std::clamp(x / g_scale, 0, kScreenWidth - 1); }
int ScreenY(int y) { return std::clamp(y / g_scale, 0, kScreenHeight - 1); }

LParam Modifiers(Uint16 mod) {
  LParam m = 0;
  if (mod & KMOD_CTRL) m |= kModCtrl;
  if (mod & KMOD_SHIFT) m |= kModShift;
  if (mod & KMOD_ALT) m |= kModAlt;
  return m;
}

// Keys that make a character of their own besides their key message;
// printable characters come as text input events.
void KeyDown(const SDL_Keysym& key) {
  LParam mods = Modifiers(key.mod);
  SDL_Keycode k = key.sym;
  switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return InjectKey(VK_RETURN, mods, u'\r');
    case SDLK_BACKSPACE: return InjectKey(VK_BACK, mods, 8);
    case SDLK_TAB: return InjectKey(VK_TAB, mods, 9);
    case SDLK_ESCAPE: return InjectKey(VK_ESCAPE, mods, 27);
    case SDLK_DELETE: return InjectKey(VK_DELETE, mods, 0);
    case SDLK_LEFT: return InjectKey(VK_LEFT, mods, 0);
    case SDLK_RIGHT: return InjectKey(VK_RIGHT, mods, 0);
    case SDLK_UP: return InjectKey(VK_UP, mods, 0);
    case SDLK_DOWN: return InjectKey(VK_DOWN, mods, 0);
    default: break;
  }
  if ((k >= SDLK_a && k <= SDLK_z) || (k >= SDLK_0 && k <= SDLK_9) || k == SDLK_SPACE)
    InjectKey(uint32_t(std::toupper(int(k))), mods, 0);
}

void TextInput(const char* utf8) {
  std::u16string text;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
    uint32_t cp = *p++;
    int more = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
    cp &= more ? (0x3F >> more) : 0x7F;
    for (; more && *p; --more) cp = (cp << 6) | (*p++ & 0x3F);
    if (cp >= 0x10000) {
      text += char16_t(0xD800 + ((cp - 0x10000) >> 10));
      text += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      text += char16_t(cp);
    }
  }
  InjectText(text);
}

void Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: CloseRequested(); break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) CloseRequested();
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) g_forcePresent = true;
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button != SDL_BUTTON_LEFT) break;
      g_stylusDown = true;
      InjectPointer(WM_LBUTTONDOWN, ScreenX(e.button.x), ScreenY(e.button.y));
      break;
    case SDL_MOUSEMOTION:
      // A stylus has no hover: moves count only while it touches.
      if (g_stylusDown) InjectPointer(WM_MOUSEMOVE, ScreenX(e.motion.x), ScreenY(e.motion.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT || !g_stylusDown) break;
      g_stylusDown = false;
      InjectPointer(WM_LBUTTONUP, ScreenX(e.button.x), ScreenY(e.button.y));
      break;
    case SDL_KEYDOWN: KeyDown(e.key.keysym); break;
    case SDL_TEXTINPUT: TextInput(e.text.text); break;
    case SDL_DROPFILE:  // a patch file dropped on the window: the program opens it
      if (const PatchHooks* patches = ProgramPatches()) patches->requestOpen(e.drop.file);
      SDL_free(e.drop.file);
      break;
    case SDL_AUDIODEVICEREMOVED: NoteSdlAudioDeviceRemoved(e.adevice.which, e.adevice.iscapture != 0); break;
    default:
      if (e.type == g_userEvent && e.user.code == kRaiseCode) {
        // A minimised window comes back too: a second start means "show me".
        if (SDL_GetWindowFlags(g_window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(g_window);
        SDL_RaiseWindow(g_window);
      }
      if (e.type == g_userEvent && e.user.code == kInstanceCode) DeliverInstanceRequests();
      break;
  }
}

// The time to sleep: until the next timer, the end of a script wait, or forever.
int WaitTimeout() {
  uint64_t due = std::min(NextClockEvent(), ScriptWaitTarget());
  if (due == UINT64_MAX) return -1;
  uint64_t now = ClockNow();
  return due <= now ? 0 : int(std::min<uint64_t>(due - now, INT32_MAX));
}

}  // namespace

bool StartSdlWindow(int scale, std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("cannot open a window (") + SDL_GetError() +
             "); to run without a display use: zelvatro --headless --script FILE";
    return false;
  }
  g_scale = scale > 0 ? scale : LargestScale();
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  // SDL's own software renderer into the window's framebuffer: the same
  // pixels as its OpenGL one with a sixth of the memory and half the
  // start-up (OpenGL here is Mesa's rasteriser, 55 MB and 31 threads), and
  // a whole-pixel enlargement of a 240 by 320 screen, drawn only when it
  // changes, costs a millisecond or two even without a GPU.
  // SDL_RENDER_DRIVER (and SDL_FRAMEBUFFER_ACCELERATION) still choose.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  g_window = SDL_CreateWindow("Zelvatro", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              kScreenWidth * g_scale, kScreenHeight * g_scale, SDL_WINDOW_HIDDEN);
  g_renderer = g_window ? SDL_CreateRenderer(g_window, -1, 0) : nullptr;
  g_texture = g_renderer ? SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                             kScreenWidth, kScreenHeight)
                         : nullptr;
  g_userEvent = SDL_RegisterEvents(1);
  if (!g_texture || g_userEvent == Uint32(-1)) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    StopSdlWindow();
    return false;
  }
  g_shown.assign(size_t(kScreenWidth) * kScreenHeight, 0);
  g_forcePresent = true;
  SDL_StartTextInput();
  SetWakeHook(Wake);
  SetRaiseHook(Raise);
  SetInstanceWakeHook(InstanceRequest);
  ReadScriptInBackground(Wake);
  WriteOutputsInBackground(Wake);
  WakeOnTerminationSignals(Wake);
  return true;
}

void StopSdlWindow() {
  SetWakeHook(nullptr);
  SetRaiseHook(nullptr);
  SetInstanceWakeHook(nullptr);
  if (g_texture) SDL_DestroyTexture(g_texture);
  if (g_renderer) SDL_DestroyRenderer(g_renderer);
  if (g_window) SDL_DestroyWindow(g_window);
  g_texture = nullptr;
  g_renderer = nullptr;
  g_window = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlIdle() {
  Present();
  // SIGTERM or SIGINT: the main window closes as Exit does (once).
  if (TerminationRequested()) {
    CloseScript();
    if (CloseMainWindowAtScriptEnd()) return;
  }
  if (ScriptOpen()) {
    uint64_t target = ScriptWaitTarget();
    if (target == UINT64_MAX || ClockNow() >= target) {
      ScriptStep step = StepScript();
      if (step == ScriptStep::Progress) return;
      if (step == ScriptStep::Ended) {
        if (!CloseMainWindowAtScriptEnd()) FailRun("zelvatro: no main window to close");
        return;
      }
      // Waiting for the reader's next line: it wakes the loop.
    }
  }
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, WaitTimeout())) {
    Handle(e);
    while (SDL_PollEvent(&e)) Handle(e);
  }
}
