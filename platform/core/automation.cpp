// The platform's part of the `state` output, and the program's hooks.
#include <map>
#include <vector>
#include "platform/core/automation.h"
#include "platform/core/clock.h"
#include "platform/core/core.h"
#include "platform/core/frontend.h"

namespace {

// Builds one JSON snapshot of the running program. CollectState describes each window that is not
// being destroyed, adds the clock, caption and focus, then runs the hooks in the order they were
// added, so a later hook sees and can replace what came before it. Describers are looked up by
// window class name and run inside Describe, once the common keys are set.
std::vector<StateHook> g_hooks;
std::map<std::u16string, WindowDescriber> g_describers;

nlohmann::json Id(Window window) {
  // A null handle becomes JSON null, so a reader can tell "no window" from a number.
  return window ? nlohmann::json(uintptr_t(window)) : nlohmann::json(nullptr);
}

nlohmann::json Describe(WindowRec* rec) {
  Rect r = GetWindowRect(rec->handle);
  nlohmann::json entry = {
      {"id", uintptr_t(rec->handle)},
      {"parent", Id(rec->parent ? rec->parent->handle : nullptr)},
      {"class", ToUtf8(rec->cls->name)},
      {"text", ToUtf8(rec->text)},
      {"control", rec->id},
      {"rect", {r.left, r.top, r.right, r.bottom}},
      {"visible", RecVisible(rec)},
  };
  auto it = g_describers.find(rec->cls->name);
  if (it != g_describers.end()) it->second(rec->handle, entry);
  return entry;
}

}  // namespace

void AddStateHook(StateHook hook) {
  // A hook added twice is kept once and so runs once per snapshot.
  for (StateHook h : g_hooks)
    if (h == hook) return;
  g_hooks.push_back(hook);
}

void SetWindowDescriber(const char16_t* className, WindowDescriber describe) {
  if (!className) return;
  if (describe)
    g_describers[className] = describe;
  else
    g_describers.erase(className);
}

nlohmann::json CollectState() {
  nlohmann::json windows = nlohmann::json::array();
  for (WindowRec* rec : AllWindows())
    if (!rec->destroying) windows.push_back(Describe(rec));
  nlohmann::json state = {
      {"clock", ClockNow()},     {"caption", ToUtf8(TopBarCaption())},
      {"focus", Id(GetFocus())}, {"modal", nullptr},
      {"windows", windows},
  };
  for (StateHook hook : g_hooks) hook(state);
  return state;
}
