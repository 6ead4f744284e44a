// What the controls, dialogs and shell files share among themselves: the
// drawing helpers every control uses, the modal loop and the internal window
// classes. Not for the program.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include "platform/core/automation.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/core/paint.h"
#include "platform/core/window.h"

// Internal window classes.
inline constexpr char16_t kMessageBoxClass[] = u"ZvMessageBox";
inline constexpr char16_t kDialogClass[] = u"ZvDialog";
inline constexpr char16_t kMenuBarClass[] = u"ZvMenuBar";
inline constexpr char16_t kMenuClass[] = u"ZvMenu";

constexpr Color kControlText = Rgb(0, 0, 0);
constexpr Color kControlFace = Rgb(255, 255, 255);
constexpr Color kControlFrame = Rgb(0, 0, 0);

LResult ButtonProc(Window window, uint32_t message, WParam wParam, LParam lParam);
LResult EditProc(Window window, uint32_t message, WParam wParam, LParam lParam);
LResult TrackbarProc(Window window, uint32_t message, WParam wParam, LParam lParam);
LResult StaticProc(Window window, uint32_t message, WParam wParam, LParam lParam);
LResult MessageBoxProc(Window window, uint32_t message, WParam wParam, LParam lParam);
LResult DialogWindowProc(Window window, uint32_t message, WParam wParam, LParam lParam);
LResult MenuBarProc(Window window, uint32_t message, WParam wParam, LParam lParam);
LResult MenuProc(Window window, uint32_t message, WParam wParam, LParam lParam);

// Each control's own data, kept here rather than behind the window's data
// pointer so that windows dropped without WM_DESTROY (a platform reset) leave
// nothing behind: entries of windows that are gone are pruned on creation.
template <class T>
class PerWindow {
 public:
  T* Create(Window window) {
    std::erase_if(items_, [](const auto& item) { return !IsWindow(item.first); });
    auto& slot = items_[window];
    slot = std::make_unique<T>();
    return slot.get();
  }
  T* Find(Window window) {
    auto it = items_.find(window);
    return it == items_.end() ? nullptr : it->second.get();
  }
  void Erase(Window window) { items_.erase(window); }

 private:
  std::unordered_map<Window, std::unique_ptr<T>> items_;
};

// --- drawing helpers (ctl_draw.cpp) ---------------------------------------

// Sets the default look (black text on white, the control's own font or the
// system font), lets the parent change it with the colour message and returns
// the brush to fill with: the parent's answer, or white.
Brush* AskColors(Window control, Surface* surface, uint32_t colorMessage, Font* ownFont);
void FillColor(Surface* surface, const Rect& rect, Color color);
void FrameColor(Surface* surface, const Rect& rect, Color color);  // one pixel inside rect
Color TextColorOf(Surface* surface);
Color BrushColorOr(Brush* brush, Color fallback);
// WM_COMMAND to the parent: control number low, code high, the control in lParam.
void NotifyParent(Window control, uint16_t code);
std::u16string WindowTextOf(Window window);
bool Inside(const Rect& r, int x, int y);
// A static of kind SS_ICON or SS_BITMAP shows an image; every other kind, text.
constexpr bool IsImageStatic(uint32_t style) {
  return (style & SS_TYPEMASK) == SS_ICON || (style & SS_TYPEMASK) == SS_BITMAP;
}

// --- modal loops (ctl_modal.cpp) -----------------------------------------

enum class ModalKind { MessageBox, Dialog, Menu };
struct ModalRecord;
// Offered each message before it is dispatched; true when it used it up.
using ModalFilter = bool (*)(ModalRecord* record, const Message& message);
struct ModalRecord {
  explicit ModalRecord(ModalKind k) : kind(k) {}
  ModalKind kind;
  Window window = nullptr;
  ModalFilter filter = nullptr;
  Window focusBefore = nullptr;  // given back when the loop ends
  bool done = false;
  intptr_t result = 0;
  std::u16string caption, text;  // a message box's; a dialog's are read from its window
};
// Disables the owner's top-level window (when there is an owner), runs
// messages until the record is done or its window is gone, enables the owner
// again, destroys the window and gives the focus back to focusBefore. A quit message ends
// the loop and is left for the outer one.
void RunModal(ModalRecord* record, Window owner);
// The running message box or dialog whose window this is, or nullptr.
ModalRecord* ModalOf(Window window);
Window TopLevelOwner(Window owner);

// --- the state output: `modal`, `menubar`, `menu` and control fields ------

void DescribeModal(nlohmann::json& state);
void DescribeMenuBar(nlohmann::json& state);
void DescribeMenu(nlohmann::json& state);

// --- shell (shell.cpp, ctl_menu.cpp) ------------------------------------

// Hides every visible menu bar (a full-screen dialog covers their rows) and
// returns them so they can be shown again.
std::vector<Window> HideMenuBars();
struct MenuPopupResource;
// Runs the drop-down menu above the bar button's rectangle (screen
// coordinates) until an item is chosen or a tap lands elsewhere; returns the
// chosen command, 0 for none.
uint16_t TrackMenu(Window bar, const MenuPopupResource* popup, const Rect& button);
