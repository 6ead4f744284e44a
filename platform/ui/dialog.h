// Modal message boxes and dialogs.
//
// Both run their own modal loop: the owner is disabled meanwhile, and every
// other message (timers, wave-device notifications, script input) is still
// delivered to its window.
#pragma once
#include "platform/core/types.h"

struct DialogResource;  // platform/core/resources.h

enum : uint32_t { MB_OK = 0x0 };
// Dialog template extended style: an "ok" button in the caption (the top
// bar), which sends IDOK like the Done button.
enum : uint32_t { WS_EX_CAPTIONOKBTN = 0x80000000u };
// Returns IDOK when dismissed.
int MessageBox(Window owner, const char16_t* text, const char16_t* caption, uint32_t type);

// Returns TRUE (1) when it handled the message.
using DialogProc = intptr_t (*)(Window dialog, uint32_t message, WParam wParam, LParam lParam);

// Creates the dialog and its controls from the template (sizes in dialog
// units, the origin counted from the top-left of the area under the top bar;
// the point size picks the system face of that pixel height), sends WM_INITDIALOG with initParam, and
// runs until EndDialog. Returns EndDialog's result, or -1 when the template
// is missing or one of its controls cannot be made. Escape sends the dialog
// procedure WM_COMMAND IDCANCEL; only the procedure ends the dialog.
intptr_t DialogBoxIndirectParam(const DialogResource* dialogTemplate, Window owner, DialogProc proc,
                                LParam initParam);
void EndDialog(Window dialog, intptr_t result);

// Dialog units to pixels, chosen so that a 145 by 178 unit dialog fills the
// 240 by 294 area under the top bar.
int32_t DialogUnitsToPixelsX(int32_t units);
int32_t DialogUnitsToPixelsY(int32_t units);

// Full-screen dialog initialisation with the top bar's Done button ("ok"),
// which sends WM_COMMAND IDOK to the dialog.
enum : uint32_t { SHIDIM_FLAGS = 0x1 };
enum : uint32_t {
  SHIDIF_DONEBUTTON = 0x1,
  SHIDIF_SIZEDLGFULLSCREEN = 0x4,
  SHIDIF_SIPDOWN = 0x8,
};
struct FullScreenDialogInfo {
  uint32_t mask;
  Window dialog;
  uint32_t flags;
};
bool InitFullScreenDialog(const FullScreenDialogInfo* info);
