// The shell menu bar with its "Control" menu, and the toolbar buttons that
// the main window adds to it.
#include "app/main_window.h"

#include "app/app.h"
#include "state/model.h"
#include "platform/ui/shell.h"
#include "platform/core/window.h"
#include "resources/ids.h"

namespace {

constexpr int kStdImageSize = 16;
constexpr int kToolbarButtonCount = 8;

// The program's toolbar pictures, added after the 15 standard images, so
// they become images 15 to 20.
const int kToolbarBitmaps[] = {IDB_MICROPHONE, IDB_OSCILLATOR, IDB_NOISE,
                               IDB_VOLUME,     IDB_ADDER,      IDB_MULTIPLIER};

constexpr int kDeleteImage = 5;  // the standard Delete picture
constexpr int kFirstProgramImage = 15;

constexpr ToolbarButton Button(int32_t image, int32_t command) {
  return ToolbarButton{image, command, TBSTATE_ENABLED, TBSTYLE_BUTTON};
}
const ToolbarButton kToolbarButtons[kToolbarButtonCount] = {
    ToolbarButton{0, 0, 0, TBSTYLE_SEP},
    Button(kDeleteImage, ID_DELETE),
    Button(kFirstProgramImage + 0, ID_ADD_MICROPHONE),
    Button(kFirstProgramImage + 1, ID_ADD_OSCILLATOR),
    Button(kFirstProgramImage + 2, ID_ADD_NOISE),
    Button(kFirstProgramImage + 3, ID_ADD_VOLUME),
    Button(kFirstProgramImage + 4, ID_ADD_ADDER),
    Button(kFirstProgramImage + 5, ID_ADD_MULTIPLIER),
};

}  // namespace

Window CreateMenuBar(Window parent) {
  MenuBarInfo info{};
  info.size = sizeof(MenuBarInfo);
  info.parent = parent;
  info.toolbarId = IDR_MENUBAR;
  if (!ShellCreateMenuBar(&info)) return nullptr;
  return info.menuBar;
}

// Without a menu bar these calls do nothing, as the shell ignores a missing bar.
void AddToolbarButtons(Window bar) {
  CommandBarAddBitmap(bar, kStdSmallColorBitmaps, 0, kStdImageSize, kStdImageSize);
  for (int bitmap : kToolbarBitmaps) CommandBarAddBitmap(bar, bitmap, 0, kIconSize, kIconSize);
  SendMessage(bar, TB_ADDBUTTONS, kToolbarButtonCount, LParam(kToolbarButtons));
}
