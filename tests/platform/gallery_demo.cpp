// The gallery: one of each control, a menu bar with its drop-down menu and
// toolbar, a message box (toolbar image 15) and a full-screen dialog
// (Help, Control > About or Ctrl+A), on the front end. Not the program.
#include <string>
#include "frontends/sdl/desktop.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/core/paint.h"
#include "platform/core/resources.h"
#include "platform/ui/shell.h"
#include "tests/platform/controls_resources.h"

namespace {

using namespace test_resources;

constexpr char16_t kGalleryClass[] = u"GALLERY";
// Command ids as they arrive in the low word of WM_COMMAND. OnCommand opens something for kShowBox
// and kHelp; the other two fall to its default case.
constexpr uint16_t kShowBox = 202, kDelete = 201, kPlay = 1004, kHelp = 113;
constexpr uint32_t kRadio = BS_AUTORADIOBUTTON, kChild = WS_CHILD | WS_VISIBLE;
constexpr Color kPanelText = Rgb(255, 255, 0);

// Set first thing in WM_CREATE, because Create and CreateBar use it as the parent while
// CreateWindowEx has not yet returned the handle to Run.
Window g_main = nullptr;
// Both brushes are made in Run before the window exists and deleted after its loop, since the
// window class and OnColor hand them out in between.
Brush* g_panelBrush = nullptr;
Brush* g_background = nullptr;

const DialogItemResource kHelpItems[] = {
    {kStaticClass, u"", -1, kChild | SS_BITMAP | WS_BORDER, 7, 7, 20, 20, kOneImage},
    {kStaticClass, u"Gallery Version 1.0", -1, kChild | WS_GROUP | SS_NOPREFIX, 37, 10, 70, 8, 0},
    {kStaticClass, u"Controls", -1, kChild | WS_GROUP, 37, 18, 70, 8, 0},
    {kStaticClass,
     u"Every control here is a child window of its class and reports to its parent. Tap ok in "
     u"the top bar to close this dialog; Escape does not.",
     -1, kChild | WS_GROUP, 7, 31, 131, 57, 0},
};
const DialogResource kHelpDialog = {1, 0x80C00040, WS_EX_CAPTIONOKBTN, 0, 0, 145, 178, u"About the Gallery",
                                    8, u"System",  kHelpItems,         4};

// Only IDOK closes the dialog. Escape comes as IDCANCEL, gets the answer 0 and leaves it open.
intptr_t HelpProc(Window dialog, uint32_t message, WParam wParam, LParam) {
  if (message == WM_INITDIALOG) {
    FullScreenDialogInfo info{SHIDIM_FLAGS, dialog,
                              SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN};
    InitFullScreenDialog(&info);
    return 1;
  }
  if (message != WM_COMMAND || LowWord(wParam) != IDOK) return 0;
  EndDialog(dialog, IDOK);
  return 1;
}

// Adds kChild to each style, so callers pass only what is special to the control. The id is what
// GetDlgItem finds it by and what its WM_COMMAND carries.
void Create(const char16_t* cls, const char16_t* text, uint32_t style, int x, int y, int w, int h, int id) {
  CreateWindowEx(0, cls, text, kChild | style, x, y, w, h, g_main, id, nullptr);
}

void CreateBar() {
  MenuBarInfo info{sizeof(MenuBarInfo), g_main, kBarDefinition, nullptr};
  // Without a menu bar the window is still usable, so creation goes on with the controls.
  if (!ShellCreateMenuBar(&info)) return;
  // Button image numbers run on through the bitmaps in the order they are added, so swapping these
  // two calls would change the pictures on the buttons.
  CommandBarAddBitmap(info.menuBar, kStdSmallColorBitmaps, 0, 16, 16);
  CommandBarAddBitmap(info.menuBar, kTwoImages, 0, 16, 16);
  const ToolbarButton buttons[] = {{0, 0, 0, TBSTYLE_SEP},
                                   {5, kDelete, TBSTATE_ENABLED, TBSTYLE_BUTTON},
                                   {15, kShowBox, TBSTATE_ENABLED, TBSTYLE_BUTTON},
                                   {16, kShowBox, TBSTATE_ENABLED, TBSTYLE_BUTTON}};
  // The 4 is the length of buttons and has to change with it.
  SendMessage(info.menuBar, TB_ADDBUTTONS, 4, LParam(buttons));
}

void CreateControls() {
  Create(kButtonClass, u"Play", BS_PUSHBUTTON, 190, 4, 44, 17, kPlay);
  Create(kButtonClass, u"Help", BS_DEFPUSHBUTTON, 190, 24, 44, 17, kHelp);
  // WS_GROUP begins a radio group that takes in the buttons created after it up to the next
  // WS_GROUP. Creation order decides this, not the ids: Square and Triangle belong to Sine's
  // group.
  Create(kButtonClass, u"Sine", kRadio | WS_GROUP, 4, 4, 60, 17, 1012);
  Create(kButtonClass, u"Square", kRadio, 4, 24, 60, 17, 1014);
  Create(kButtonClass, u"Triangle", kRadio, 4, 44, 60, 17, 1013);
  SendMessage(GetDlgItem(g_main, 1012), BM_SETCHECK, BST_CHECKED, 0);
  Create(kEditClass, u"440", uint32_t(WS_BORDER) | ES_NUMBER | ES_CENTER, 70, 4, 50, 17, 1003);
  Create(kEditClass, u"Hz", uint32_t(ES_READONLY) | ES_MULTILINE | ES_CENTER, 70, 24, 50, 17, 0);
  Create(kTrackbarClass, nullptr, uint32_t(TBS_HORZ) | TBS_AUTOTICKS, 4, 70, 230, 40, 112);
  Window slider = GetDlgItem(g_main, 112);
  SendMessage(slider, TBM_SETTICFREQ, 10, 0);
  // The range is set before the position because a trackbar keeps its position within its range.
  // MakeLParam packs the minimum 0 and the maximum 100 into one value.
  SendMessage(slider, TBM_SETRANGE, 1, MakeLParam(0, 100));
  SendMessage(slider, TBM_SETPOS, 1, 50);
  Create(kStaticClass, u"Static text wraps at word boundaries within its rectangle, left-aligned.",
         uint32_t(SS_LEFT) | WS_BORDER, 4, 120, 150, 40, 0);
  // OnColor recognises this control by the first word of its text, so rewording it would lose the
  // yellow.
  Create(kStaticClass, u"Yellow on black: the parent's colour answer.", SS_LEFT, 4, 170, 150, 30, 0);
  // Its own WS_GROUP keeps a tap here from clearing the choice among Sine, Square and Triangle.
  Create(kButtonClass, u"x 8", kRadio | WS_GROUP, 160, 170, 70, 17, 1020);
}

// Picks the controls to colour by their text: those that begin with "Yellow", and "x 8" exactly.
// Longer texts are cut at 63 characters, which does not matter for these comparisons. A result of
// 0 keeps the default colours.
LResult OnColor(WParam surface, LParam control) {
  char16_t text[64] = {};
  GetWindowText(WindowFromParam(control), text, 64);
  if (std::u16string(text).rfind(u"Yellow", 0) != 0 && std::u16string(text) != u"x 8") return 0;
  SetTextColor(reinterpret_cast<Surface*>(surface), kPanelText);
  SetBkColor(reinterpret_cast<Surface*>(surface), Rgb(0, 0, 0));
  // The returned brush fills the control's background. It is black like the text background set
  // above, so no differing boxes show behind the letters.
  return reinterpret_cast<LResult>(g_panelBrush);
}

// Menu items, toolbar buttons, push buttons and accelerator keys all arrive here. The dialog and
// the message box run their own loops, so those cases return only once the box is closed.
void OnCommand(Window window, WParam wParam) {
  switch (LowWord(wParam)) {
    case kHelp:
    case kAbout: DialogBoxIndirectParam(&kHelpDialog, window, HelpProc, 0); break;
    case kShowBox:
      MessageBox(window, u"A message box waits for OK, Return or Escape.", u"Gallery", MB_OK);
      break;
    case kExit:
    // WM_CLOSE goes to the default handling, which destroys the window; WM_DESTROY then posts the
    // quit message that ends the loop in Run.
    case kQuit: SendMessage(window, WM_CLOSE, 0, 0); break;
    default: break;
  }
}

LResult GalleryProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_CREATE:
      g_main = window;
      CreateBar();
      CreateControls();
      return 0;
    case WM_COMMAND: OnCommand(window, wParam); return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: return OnColor(wParam, lParam);
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

// Must have run before Run creates the window, because its WM_CREATE handling builds controls of
// these classes and loads the bar from the resources.
void Setup() {
  SetProgramResources(Table());
  RegisterControlClasses();
}

int Run() {
  g_panelBrush = CreateSolidBrush(Rgb(0, 0, 0));
  WindowClass cls;
  cls.proc = GalleryProc;
  g_background = CreateSolidBrush(Rgb(200, 200, 200));
  cls.background = g_background;
  cls.name = kGalleryClass;
  RegisterWindowClass(cls);
  if (!CreateWindowEx(0, kGalleryClass, u"Gallery", WS_VISIBLE, kUseDefault, 0, kUseDefault, 0, nullptr, 0,
                      nullptr))
    return 1;
  AccelTable* keys = LoadAccelerators(3);
  Message m;
  while (GetMessage(&m)) {
    // A key that was translated has already been delivered as a command; dispatching it too would
    // make the window act on it twice.
    if (TranslateAccelerator(m.window, keys, &m)) continue;
    DispatchMessage(&m);
  }
  DeleteBrush(g_panelBrush);
  DeleteBrush(g_background);
  // On a quit message wParam holds the code given to PostQuitMessage, here 0 from WM_DESTROY.
  return int(m.wParam);
}

}  // namespace

int main(int argc, char** argv) { return RunDesktop(argc, argv, {Setup, Run}); }
