// The one dialog procedure of the About box and the seven help dialogs: they
// are read-only screens, so it only makes them full-screen and ends them on
// the Done button.
#include "panels/panels.h"
#include "platform/ui/dialog.h"
#include "platform/core/window.h"

static intptr_t OnHelpInit(Window dialog) {
  FullScreenDialogInfo info{SHIDIM_FLAGS, dialog,
                            SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN};
  InitFullScreenDialog(&info);
  return 1;  // the platform sets the default focus
}

// Only the Done button (and the caption's OK) closes it; cancel is ignored.
static intptr_t OnHelpCommand(Window dialog, WParam wParam) {
  if (LowWord(wParam) != IDOK) return 0;
  EndDialog(dialog, IDOK);
  return 1;
}

intptr_t HelpDialogProc(Window dialog, uint32_t message, WParam wParam, LParam) {
  switch (message) {
    case WM_INITDIALOG: return OnHelpInit(dialog);
    case WM_COMMAND: return OnHelpCommand(dialog, wParam);
    default: return 0;
  }
}
