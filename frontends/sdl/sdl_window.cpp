// The window front end on SDL2.
#include "frontends/sdl/sdl_window.h"
#include <SDL.h>
#include <algorithm>
#include "frontends/common/frontend_main.h"
#include "frontends/common/instance.h"
#include "frontends/common/keys.h"
#include "frontends/common/present.h"
#include "frontends/common/script.h"
#include "frontends/common/signals.h"
#include "frontends/common/stepping.h"
#include "frontends/sdl/wave_sdl.h"
#include "platform/core/clock.h"
#include "platform/core/frontend.h"
#include "platform/core/output_file.h"
#include "platform/core/utf8.h"
#include "platform/core/window.h"

namespace {

enum : Sint32 { kWakeCode = 0, kRaiseCode = 1, kInstanceCode = 2 };

SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;
Uint32 g_userEvent = 0;
int g_scale = 1;
bool g_stylusDown = false;
ShownScreen g_shown;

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
  const uint32_t* pixels = ScreenToPresent(&g_shown);
  if (!pixels) return;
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

NamedKey Named(SDL_Keycode k) {
  switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return NamedKey::Return;
    case SDLK_BACKSPACE: return NamedKey::Backspace;
    case SDLK_TAB: return NamedKey::Tab;
    case SDLK_ESCAPE: return NamedKey::Escape;
    case SDLK_DELETE: return NamedKey::Delete;
    case SDLK_LEFT: return NamedKey::Left;
    case SDLK_RIGHT: return NamedKey::Right;
    case SDLK_UP: return NamedKey::Up;
    case SDLK_DOWN: return NamedKey::Down;
    default: return NamedKey::None;
  }
}

// Printable characters come as text input events.
void KeyDown(const SDL_Keysym& key) {
  NamedKey named = Named(key.sym);
  if (named != NamedKey::None)
    InjectNamedKey(named, Modifiers(key.mod));
  else if (key.sym >= 0 && key.sym < 0x80)
    InjectPlainKey(uint32_t(key.sym), Modifiers(key.mod));
}

// A byte of no well-formed character comes as U+FFFD.
void TextInput(const char* utf8) {
  std::u16string text;
  Utf8ToUtf16(utf8, &text);
  InjectText(text);
}

void Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: CloseRequested(); break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) CloseRequested();
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) g_shown.stale = true;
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
  g_shown = ShownScreen{};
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
  if (StepScriptReal()) return;
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, IdleWaitMs())) {
    Handle(e);
    while (SDL_PollEvent(&e)) Handle(e);
  }
}
