// Registration of the standard controls and of the shell's own windows, and
// what the state output shows of them.
#include "platform/ui/controls.h"

#include "platform/core/automation.h"
#include "platform/core/core.h"
#include "platform/ui/ctl_internal.h"

namespace {

constexpr uint32_t kButtonKindMask = 0xF;

struct ClassEntry {
  const char16_t* name;
  WindowProc proc;
};
const ClassEntry kClasses[] = {
    {kButtonClass, ButtonProc},         {kEditClass, EditProc},
    {kTrackbarClass, TrackbarProc},     {kStaticClass, StaticProc},
    {kMessageBoxClass, MessageBoxProc}, {kDialogClass, DialogWindowProc},
    {kMenuBarClass, MenuBarProc},       {kMenuClass, MenuProc},
};

void DescribeButton(Window button, nlohmann::json& entry) {
  WindowRec* rec = FindRec(button);
  if (rec && (rec->style & kButtonKindMask) == BS_AUTORADIOBUTTON)
    entry["checked"] = SendMessage(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void DescribeTrackbar(Window trackbar, nlohmann::json& entry) {
  entry["position"] = SendMessage(trackbar, TBM_GETPOS, 0, 0);
  entry["min"] = SendMessage(trackbar, TBM_GETRANGEMIN, 0, 0);
  entry["max"] = SendMessage(trackbar, TBM_GETRANGEMAX, 0, 0);
}

}  // namespace

// Classes outlive InitPlatform, so this runs once per process; message
// boxes, dialogs and the menu bar call it too, in case the front end has not.
void RegisterControlClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  for (const ClassEntry& c : kClasses) {
    WindowClass cls;
    cls.proc = c.proc;
    cls.name = c.name;
    RegisterWindowClass(cls);
  }
  SetWindowDescriber(kButtonClass, DescribeButton);
  SetWindowDescriber(kTrackbarClass, DescribeTrackbar);
  AddStateHook(DescribeModal);
  AddStateHook(DescribeMenuBar);
  AddStateHook(DescribeMenu);
}
