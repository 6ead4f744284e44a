// The web front end: the program on the page's thread. The idle hook shows
// the screen, then suspends the program (ASYNCIFY) until the page queues an
// event or the next timer is due, so an idle page costs nothing.
#include <emscripten.h>
#include <emscripten/stack.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "frontends/common/frontend_main.h"
#include "frontends/common/keys.h"
#include "frontends/common/present.h"
#include "frontends/common/program.h"
#include "frontends/common/stepping.h"
#include "frontends/web/wave_web.h"
#include "frontends/web/web_frontend.h"
#include "platform/core/automation.h"
#include "platform/core/clock.h"
#include "platform/core/frontend.h"
#include "platform/core/output_file.h"
#include "platform/core/window.h"
#include "platform/ui/controls.h"

namespace {

constexpr int kMaxInputSamples = 4096;

// What the page queues (frontends/web/page/zelvatro-page.js, takeEvent).
enum PageEvent { kNone, kDown, kMove, kUp, kKey, kChar, kNeed, kInput, kShow, kOpen };

bool g_textEntry = false;
Point g_lastPress = {-1, -1};
ShownScreen g_shown;
// The shown screen as the canvas takes it, bytes R, G, B, 255: made here,
// where the loop is compiled code from the first frame on, not on the page.
// Written whole before each present, so never cleared.
std::unique_ptr<uint32_t[]> g_rgba;
int16_t g_input[kMaxInputSamples];
std::string g_stateText;
std::string g_patchText;

// The bodies below are JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(int, PageVisible, (), { return ZelvatroPage.visible() ? 1 : 0; });
EM_JS(void, PagePresent, (const uint32_t* rgba, int count), {
  ZelvatroPage.present(new Uint8ClampedArray(HEAPU8.buffer, rgba, count * 4));
});
EM_ASYNC_JS(void, PageWait, (int timeout), { await ZelvatroPage.waitForEvent(timeout); });
// Fills values (3 ints) or samples; returns the event's kind.
EM_JS(int, PageTakeEvent, (int* values, int16_t* samples, int capacity), {
  const e = ZelvatroPage.takeEvent();
  if (!e) return 0;
  const kinds = { down: 1, move: 2, up: 3, key: 4, char: 5, need: 6, input: 7, show: 8, open: 9 };
  if (e[0] === 'input') {
    const n = Math.min(e[1].length, capacity);
    HEAP16.set(e[1].subarray(0, n), samples >> 1);
    HEAP32[values >> 2] = n;
  } else {
    for (let i = 0; i < 3; i++) HEAP32[(values >> 2) + i] = e[i + 1] | 0;
  }
  return kinds[e[0]] || 0;
});
EM_JS(void, PageSetTextEntry, (int on), { ZelvatroPage.setTextEntry(on); });
EM_JS(void, PageProgramEnded, (int code), { ZelvatroPage.programEnded(code); });

// The patch side of the page (frontends/web/page/patch-controls.js): the
// link's patch at the start, the address after each change, opened files.
EM_JS(char*, PageStartLink, (), {
  const text = ZelvatroPatch.startText();
  return text ? allocateUTF8(text) : 0;
});
EM_JS(void, PageLinkRefused, (const char* message), { ZelvatroPatch.refused(UTF8ToString(message)); });
EM_JS(void, PagePatchChanged, (const char* text), { ZelvatroPatch.changed(UTF8ToString(text)); });
// The bytes of the file the page's Open control or a drop gave: its length,
// then the bytes copied to to; the name as a new string.
EM_JS(int, PageOpenedLength, (), { return ZelvatroPatch.opened().bytes.length; });
EM_JS(void, PageOpenedCopy, (char* to), { HEAPU8.set(ZelvatroPatch.opened().bytes, to); });
EM_JS(char*, PageOpenedName, (), { return allocateUTF8(ZelvatroPatch.opened().name); });
// clang-format on

// Drawn only when the screen changed and someone can see it; a hidden page
// keeps running (and sounding) but draws nothing.
void Present() {
  if (!PageVisible()) return;
  const uint32_t* pixels = ScreenToPresent(&g_shown);
  if (!pixels) return;
  size_t count = size_t(kScreenWidth) * kScreenHeight;
  // wasm memory is little-endian: 0xAABBGGRR lies as R, G, B, A.
  std::transform(pixels, pixels + count, g_rgba.get(), [](uint32_t p) {
    return 0xff000000u | (p & 0xffu) << 16 | (p & 0xff00u) | (p >> 16 & 0xffu);
  });
  PagePresent(g_rgba.get(), int(count));
}

// Named keys as the page numbers them (NamedKey); the rest are letters,
// digits and space by their upper-case codes.
void Key(int named, int code, int mods) {
  LParam m = LParam(mods) & (kModCtrl | kModShift | kModAlt);
  if (named > int(NamedKey::None) && named <= int(NamedKey::Down))
    InjectNamedKey(NamedKey(named), m);
  else
    InjectPlainKey(uint32_t(code), m);
}

int Clamp(int v, int hi) { return std::clamp(v, 0, hi - 1); }

// A file the page's Open control or a drop gave; the program opens it from
// its message loop and shows a refusal in its Error box.
void OpenFromPage() {
  const PatchHooks* patches = ProgramPatches();
  int length = PageOpenedLength();
  if (!patches || length < 0) return;
  std::string bytes(size_t(length), '\0');
  if (length > 0) PageOpenedCopy(bytes.data());
  char* name = PageOpenedName();
  patches->requestOpenText(bytes, name);
  std::free(name);
}

void HandleEvents() {
  int v[3];
  while (int kind = PageTakeEvent(v, g_input, kMaxInputSamples)) {
    switch (kind) {
      case kDown:
        g_lastPress = {Clamp(v[0], kScreenWidth), Clamp(v[1], kScreenHeight)};
        InjectPointer(WM_LBUTTONDOWN, g_lastPress.x, g_lastPress.y);
        break;
      case kMove: InjectPointer(WM_MOUSEMOVE, Clamp(v[0], kScreenWidth), Clamp(v[1], kScreenHeight)); break;
      case kUp: InjectPointer(WM_LBUTTONUP, Clamp(v[0], kScreenWidth), Clamp(v[1], kScreenHeight)); break;
      case kKey: Key(v[0], v[1], v[2]); break;
      case kChar: InjectText(std::u16string(1, char16_t(v[0]))); break;
      case kNeed: WebWaveNeedSamples(); break;
      case kInput: WebWaveRecorded(g_input, uint32_t(v[0])); break;
      case kShow: g_shown.stale = true; break;
      case kOpen: OpenFromPage(); break;
      default: break;
    }
  }
}

// After a tap on a box that takes typing, the page focuses its hidden field
// so that a phone shows its keyboard; a tap anywhere else hides it again
// (keys still go to the box that has the focus).
void FollowFocus() {
  char16_t name[8] = {};
  Window focus = GetFocus();
  Rect r = focus ? GetWindowRect(focus) : Rect{};
  bool tapped = g_lastPress.x >= r.left && g_lastPress.x < r.right && g_lastPress.y >= r.top &&
                g_lastPress.y < r.bottom;
  bool edit = tapped && GetClassName(focus, name, 8) && std::u16string(name) == kEditClass;
  if (edit == g_textEntry) return;
  g_textEntry = edit;
  PageSetTextEntry(edit);
}

// What a step changed is heard first, then seen.
void WebIdle() {
  WebWaveFlushOutput();
  FollowFocus();
  Present();
  PageWait(IdleWaitMs());
  HandleEvents();
}

}  // namespace

// window.zelvatro.state(): the headless `state` command's object, as text.
extern "C" EMSCRIPTEN_KEEPALIVE const char* ZelvatroStateJson() {
  g_stateText = CollectState().dump();
  return g_stateText.c_str();
}

// The patch's text for the page's Save and Share.
extern "C" EMSCRIPTEN_KEEPALIVE const char* ZelvatroPatchText() {
  const PatchHooks* patches = ProgramPatches();
  g_patchText = patches ? patches->text() : std::string();
  return g_patchText.c_str();
}

namespace {

// The wasm memory starts zeroed and only the stack writes in its region, so
// the deepest non-zero byte shows the deepest use (short by the zero bytes
// at the bottom of the deepest frame, if any). Marking the region instead
// would write its 256 KB before the first frame.
char g_memoryText[160];

}  // namespace

// window.zelvatro.memory(): the wasm memory, the heap's end and the stack's
// size and deepest use so far, in bytes.
extern "C" EMSCRIPTEN_KEEPALIVE const char* ZelvatroMemoryJson() {
  uintptr_t end = emscripten_stack_get_end();
  uintptr_t base = emscripten_stack_get_base();
  const unsigned char* at = reinterpret_cast<const unsigned char*>(end);
  while (uintptr_t(at) < base && *at == 0) ++at;
  std::snprintf(g_memoryText, sizeof g_memoryText,
                "{\"memory\":%lu,\"heapEnd\":%lu,\"stackSize\":%lu,\"stackUsed\":%lu}",
                static_cast<unsigned long>(__builtin_wasm_memory_size(0) * 65536),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(sbrk(0))),
                static_cast<unsigned long>(base - end), static_cast<unsigned long>(base - uintptr_t(at)));
  return g_memoryText;
}

namespace {

// Shown as every message is: a control byte of the link cannot garble the line.
void LinkRefused(const std::string& message) { PageLinkRefused(EscapedForMessage(message).c_str()); }
void PatchChanged(const std::string& text) { PagePatchChanged(text.c_str()); }

bool OpenPage(const FrontEndOptions&, std::string*) {
  g_shown = ShownScreen{};
  g_rgba.reset(new uint32_t[size_t(kScreenWidth) * kScreenHeight]);
  if (const PatchHooks* patches = ProgramPatches()) {
    if (char* link = PageStartLink()) {
      patches->startWithText(link, "link", LinkRefused);
      std::free(link);
    }
    patches->setChangedHook(PatchChanged);
  }
  return true;
}

}  // namespace

const FrontEnd kWebFrontEnd = {
    .name = "web",
    .clock = ClockKind::Real,
    .open = OpenPage,
    .idle = WebIdle,
    .wave = &kWebWave,
};

// The page shows that the program has ended, with a way to start it again.
int main() {
  char name[] = "zelvatro";
  char* argv[] = {name, nullptr};
  int code = RunFrontEnd(1, argv, kZelvatroProgram, {&kWebFrontEnd});
  PageProgramEnded(code);
  return code;
}
