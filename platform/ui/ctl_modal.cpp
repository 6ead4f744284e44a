// The modal loop shared by message boxes, dialogs and drop-down menus, and
// the `modal` entry of the state output.
#include <algorithm>
#include "platform/ui/controls.h"
#include "platform/core/core.h"
#include "platform/ui/ctl_internal.h"

namespace {

// The records belong to the callers of RunModal, which adds each one for the length of its loop
// and takes it out before returning.
std::vector<ModalRecord*> g_modals;  // running loops, innermost last

bool IsTextStatic(const WindowRec* rec) {
  return rec->child && rec->cls->name == kStaticClass && !IsImageStatic(rec->style);
}

// A dialog's texts: its static texts in creation order, one per line.
std::string DialogText(Window dialog) {
  std::u16string text;
  WindowRec* rec = FindRec(dialog);
  if (!rec) return "";
  bool first = true;
  for (const WindowRec* kid : rec->children) {
    if (!IsTextStatic(kid)) continue;
    // A flag is used rather than a test for empty text, so that an empty first static still gets
    // its own line.
    if (!first) text += u'\n';
    text += kid->text;
    first = false;
  }
  return ToUtf8(text);
}

}  // namespace

void DescribeModal(nlohmann::json& state) {
  // Searched from the innermost loop outwards. Menus are passed over, so a dialog with a menu open
  // above it is still the one reported. When nothing qualifies, state is left untouched.
  for (auto it = g_modals.rbegin(); it != g_modals.rend(); ++it) {
    const ModalRecord& m = **it;
    if (m.kind == ModalKind::Menu || !IsWindow(m.window)) continue;
    if (m.kind == ModalKind::MessageBox)
      state["modal"] = {{"kind", "messagebox"}, {"caption", ToUtf8(m.caption)}, {"text", ToUtf8(m.text)}};
    else
      state["modal"] = {
          {"kind", "dialog"}, {"caption", ToUtf8(WindowTextOf(m.window))}, {"text", DialogText(m.window)}};
    return;
  }
}

Window TopLevelOwner(Window owner) {
  WindowRec* rec = TopLevelOf(FindRec(owner));
  return rec ? rec->handle : nullptr;
}

ModalRecord* ModalOf(Window window) {
  for (ModalRecord* m : g_modals)
    if (m->window == window && m->kind != ModalKind::Menu) return m;
  return nullptr;
}

void RunModal(ModalRecord* record, Window owner) {
  Window top = TopLevelOwner(owner);
  // Only a loop that found the owner enabled enables it again. A nested loop on the same owner
  // therefore leaves it disabled for the outer loop.
  bool disabled = top && IsWindowEnabled(top);
  if (disabled) EnableWindow(top, false);
  g_modals.push_back(record);
  Message message;
  // The window is tested too, because a handler may destroy it without marking the record done.
  while (!record->done && IsWindow(record->window)) {
    if (!GetMessage(&message)) {
      // Posted again with the same exit code, so that the enclosing loop also sees the quit and
      // ends.
      PostQuitMessage(int(message.wParam));
      break;
    }
    if (record->filter && record->filter(record, message)) continue;
    DispatchMessage(&message);
  }
  g_modals.erase(std::find(g_modals.begin(), g_modals.end(), record));
  // The owner is enabled before the focus goes back, as focusBefore may lie inside it.
  if (disabled) EnableWindow(top, true);
  DestroyWindow(record->window);
  Window focus = record->focusBefore;
  // The window that had the focus may have been destroyed while the loop ran.
  if (focus && IsWindow(focus) && GetFocus() != focus) SetFocus(focus);
}
