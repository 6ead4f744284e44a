// Modal dialogs from templates, full-screen dialogs and the top bar's Done
// button.
#include "platform/ui/dialog.h"

#include "platform/ui/controls.h"
#include "platform/core/core.h"
#include "platform/ui/ctl_internal.h"
#include "platform/core/frontend.h"
#include "platform/core/resources.h"

namespace {

// 145 by 178 dialog units fill the 240 by 294 pixels under the top bar.
constexpr int32_t kUnitsAcross = 145, kPixelsAcross = kScreenWidth;
// DialogUnitsToPixelsY scales by kPixelsDown over kUnitsDown, so changing either one rescales each
// dialog built from a template.
constexpr int32_t kUnitsDown = 178, kPixelsDown = kScreenHeight - kTopBarHeight;
constexpr int kDialogIconSize = 32;
// On the 240-pixel-wide screen the button spans x 210 to 238. PaintDone and PointDone share this
// rectangle, so the drawn button and its tap area stay the same.
constexpr Rect kDoneButton{kScreenWidth - 30, 3, kScreenWidth - 2, kTopBarHeight - 3};

// One running dialog's state. It is a local of DialogBoxIndirectParam and the window holds only a
// pointer to it, so nothing may keep that pointer after the call returns.
struct DialogData {
  ModalRecord modal{ModalKind::Dialog};
  DialogProc proc = nullptr;
  bool doneButton = false;
  std::vector<Window> hiddenBars;  // shown again when the dialog ends
  std::vector<Icon*> icons;
  std::vector<Bitmap*> bitmaps;
  Font* font = nullptr;
};

// The class name is compared before the cast because other window classes keep other types behind
// the same data pointer. The result is null for such windows, for unknown handles, and once
// WM_DESTROY has cleared the pointer.
DialogData* DataOf(Window window) {
  WindowRec* rec = FindRec(window);
  return rec && rec->cls->name == kDialogClass ? static_cast<DialogData*>(rec->data) : nullptr;
}

// The answer to these messages is a brush, so a zero is a real answer and DialogWindowProc must
// hand it back instead of running the default handling.
bool IsColorMessage(uint32_t message) {
  return message == WM_CTLCOLOREDIT || message == WM_CTLCOLORBTN || message == WM_CTLCOLORDLG ||
         message == WM_CTLCOLORSTATIC;
}

// --- the Done button ----------------------------------------------------

Window DoneDialog() {
  Window dialog = GetForegroundWindow();
  DialogData* d = DataOf(dialog);
  // The button exists only while the foreground window is one of our dialogs and has a modal
  // record. PaintDone and PointDone both ask here, so it cannot be tapped when it is not drawn.
  if (!d || !ModalOf(dialog)) return nullptr;
  WindowRec* rec = FindRec(dialog);
  return d->doneButton || (rec->exStyle & WS_EX_CAPTIONOKBTN) ? dialog : nullptr;
}

void PaintDone(Surface* bar) {
  if (!DoneDialog()) return;
  FillColor(bar, kDoneButton, kControlFace);
  SetTextColor(bar, kControlText);
  SetBkMode(bar, TRANSPARENT);
  DrawText(bar, u"ok", 2, kDoneButton, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// A press and a release on the button post IDOK, as a tap on a control would.
void PointDone(uint32_t message, int x, int y) {
  // Remembers which dialog the press began on. A release counts only if the same dialog still owns
  // the button, so a press on one dialog cannot confirm another that has come forward since.
  static Window pressed = nullptr;
  Window dialog = Inside(kDoneButton, x, y) ? DoneDialog() : nullptr;
  if (message == WM_LBUTTONDOWN) pressed = dialog;
  if (message != WM_LBUTTONUP) return;
  // Posted rather than sent, so the dialog's procedure does not run inside this pointer hook.
  if (dialog && dialog == pressed) PostMessage(dialog, WM_COMMAND, MakeWParam(IDOK, BN_CLICKED), 0);
  pressed = nullptr;
}

// --- the dialog window --------------------------------------------------

void PaintDialog(Window dialog, DialogData* d) {
  PaintInfo info;
  Surface* s = BeginPaint(dialog, &info);
  if (s) {
    // The default colours are set before the procedure is asked, so it can override them on the
    // surface it gets in wParam.
    SetTextColor(s, kControlText);
    SetBkColor(s, kControlFace);
    auto brush = reinterpret_cast<Brush*>(
        d->proc(dialog, WM_CTLCOLORDLG, reinterpret_cast<WParam>(s), WindowParam(dialog)));
    FillRect(s, GetClientRect(dialog), brush ? brush : GetStockBrush(StockBrush::White));
  }
  // Runs even when BeginPaint gave no surface, to keep the pair balanced.
  EndPaint(dialog, &info);
}

LResult DefaultDialog(Window dialog, DialogData* d, uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_PAINT: PaintDialog(dialog, d); return 0;
    case WM_ERASEBKGND: return 1;  // the paint fills it
    // Closing destroys nothing here. The procedure receives IDCANCEL and the dialog goes on unless
    // it calls EndDialog.
    case WM_CLOSE: SendMessage(dialog, WM_COMMAND, MakeWParam(IDCANCEL, 0), 0); return 0;
    default: return DefWindowProc(dialog, message, wParam, lParam);
  }
}

// Escape anywhere in the dialog asks its procedure to cancel.
bool FilterDialogKeys(ModalRecord* record, const Message& m) {
  if (m.message != WM_KEYDOWN || m.wParam != VK_ESCAPE) return false;
  WindowRec* target = FindRec(m.window);
  // The key usually goes to a focused control, so the control's top-level window is compared with
  // the dialog. Keys for other windows pass through.
  if (!target || TopLevelOf(target)->handle != record->window) return false;
  SendMessage(record->window, WM_COMMAND, MakeWParam(IDCANCEL, 0), 0);
  return true;
}

// --- building from the template -------------------------------------------

void AttachImage(Window control, const DialogItemResource& item, DialogData* d) {
  // The style also carries window and alignment bits, so the static control's type has to be
  // masked out before comparing.
  uint32_t kind = item.style & SS_TYPEMASK;
  if (item.imageId == 0 || std::u16string(item.className) != kStaticClass) return;
  if (kind == SS_ICON) {
    Icon* icon = LoadIcon(item.imageId, kDialogIconSize, kDialogIconSize);
    // The dialog keeps the image so that Release can destroy it after the modal loop. A failed
    // load is not recorded.
    if (icon) d->icons.push_back(icon);
    SendMessage(control, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LParam>(icon));
  } else if (kind == SS_BITMAP) {
    Bitmap* bitmap = LoadBitmap(item.imageId);
    if (bitmap) d->bitmaps.push_back(bitmap);
    SendMessage(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LParam>(bitmap));
  }
}

// Stops at the first control that cannot be made. The controls already created stay, and the
// caller destroys them with the dialog.
bool CreateItems(Window dialog, const DialogResource* t, DialogData* d) {
  for (int32_t i = 0; i < t->itemCount; ++i) {
    const DialogItemResource& item = t->items[i];
    Window control = CreateWindowEx(0, item.className, item.text ? item.text : u"", item.style | WS_CHILD,
                                    DialogUnitsToPixelsX(item.x), DialogUnitsToPixelsY(item.y),
                                    DialogUnitsToPixelsX(item.cx), DialogUnitsToPixelsY(item.cy), dialog,
                                    item.id, nullptr);
    if (!control) return false;
    // Without a point size in the template there is no dialog font, and the controls keep their
    // own.
    if (d->font) SendMessage(control, WM_SETFONT, reinterpret_cast<WParam>(d->font), 0);
    AttachImage(control, item, d);
  }
  return true;
}

// The first visible, enabled control that takes the tab key, else the dialog.
void SetDefaultFocus(Window dialog) {
  Window target = dialog;
  for (WindowRec* kid : FindRec(dialog)->children)
    if (kid->child && (kid->style & WS_TABSTOP) && kid->visible && kid->enabled) {
      target = kid->handle;
      break;
    }
  SetFocus(target);
}

// Called on each way out of DialogBoxIndirectParam once the font has been made. A hidden bar may
// have been destroyed while the dialog ran, so each one is tested before it is shown again.
void Release(DialogData& d) {
  for (Window bar : d.hiddenBars)
    if (IsWindow(bar)) ShowWindow(bar, true);
  for (Icon* icon : d.icons) DestroyIcon(icon);
  for (Bitmap* bitmap : d.bitmaps) DeleteBitmap(bitmap);
  DeleteFont(d.font);
}

// The template's point size taken as the pixel height of the system face,
// so an 8-point dialog gets the 8-pixel font its unit sizes were made for.
Font* DialogFont(const DialogResource* t) {
  if (t->pointSize == 0) return nullptr;
  // Starts from the system font so that the face and other attributes carry over. Width 0 drops
  // the width that belonged to the old height.
  FontDesc desc = GetFontDesc(GetSystemFont());
  desc.height = t->pointSize;
  desc.width = 0;
  return CreateFontIndirect(desc);
}

}  // namespace

// The dialog's own procedure sees a message first, and DefaultDialog runs only when it answers 0.
// WM_CREATE is kept from the procedure, since it is what links the window to its DialogData.
LResult DialogWindowProc(Window dialog, uint32_t message, WParam wParam, LParam lParam) {
  if (message == WM_CREATE) {
    SetWindowData(dialog, reinterpret_cast<const CreateInfo*>(lParam)->createParam);
    return 0;
  }
  DialogData* d = DataOf(dialog);
  if (!d) return DefWindowProc(dialog, message, wParam, lParam);
  intptr_t answer = d->proc(dialog, message, wParam, lParam);
  if (message == WM_DESTROY) {
    // The procedure has seen WM_DESTROY by now. Cutting the link sends later messages to
    // DefWindowProc instead of through a pointer to a caller's local.
    SetWindowData(dialog, nullptr);
    return 0;
  }
  if (answer || IsColorMessage(message)) return answer;
  return DefaultDialog(dialog, d, message, wParam, lParam);
}

// Multiplies before dividing to keep the fraction: 10 units give 2400 / 145 = 16 pixels, while
// dividing first would give 10. The remainder is cut off.
int32_t DialogUnitsToPixelsX(int32_t units) { return units * kPixelsAcross / kUnitsAcross; }
int32_t DialogUnitsToPixelsY(int32_t units) { return units * kPixelsDown / kUnitsDown; }

intptr_t DialogBoxIndirectParam(const DialogResource* t, Window owner, DialogProc proc, LParam initParam) {
  if (!t || !proc || (t->itemCount > 0 && !t->items)) return -1;
  RegisterControlClasses();
  SetTopBarHooks(PaintDone, PointDone);
  DialogData d;
  d.proc = proc;
  d.modal.filter = FilterDialogKeys;
  // Read before the dialog is created, because creating and showing it can move the focus.
  d.modal.focusBefore = GetFocus();
  d.font = DialogFont(t);
  // WS_VISIBLE is removed so that the dialog stays hidden until its controls exist and
  // WM_INITDIALOG has run.
  uint32_t style = (t->style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
  Window dialog =
      CreateWindowEx(t->exStyle, kDialogClass, t->caption ? t->caption : u"", style,
                     DialogUnitsToPixelsX(t->x), kTopBarHeight + DialogUnitsToPixelsY(t->y),
                     DialogUnitsToPixelsX(t->cx), DialogUnitsToPixelsY(t->cy), TopLevelOwner(owner), 0, &d);
  if (!dialog) {
    Release(d);
    return -1;
  }
  d.modal.window = dialog;
  if (!CreateItems(dialog, t, &d)) {
    DestroyWindow(dialog);
    Release(d);
    return -1;
  }
  // A nonzero answer asks for the default focus. Zero leaves the focus where the procedure put it.
  bool defaultFocus = SendMessage(dialog, WM_INITDIALOG, 0, initParam) != 0;
  // The procedure may already have ended or destroyed the dialog during WM_INITDIALOG, and then it
  // must not appear.
  if (IsWindow(dialog) && !d.modal.done) {
    ShowWindow(dialog, true);
    if (defaultFocus) SetDefaultFocus(dialog);
  }
  RunModal(&d.modal, owner);
  // Only after the loop, since the controls use the font and images until then.
  Release(d);
  return d.modal.result;
}

// Only marks the record, so the procedure can still use the window after this call. Handles that
// are not live dialogs are ignored.
void EndDialog(Window dialog, intptr_t result) {
  if (DialogData* d = DataOf(dialog)) {
    d->modal.done = true;
    d->modal.result = result;
  }
}

bool InitFullScreenDialog(const FullScreenDialogInfo* info) {
  DialogData* d = info ? DataOf(info->dialog) : nullptr;
  if (!d || !(info->mask & SHIDIM_FLAGS)) return false;
  if (info->flags & SHIDIF_SIZEDLGFULLSCREEN) {
    MoveWindow(info->dialog, 0, kTopBarHeight, kScreenWidth, kScreenHeight - kTopBarHeight);
    std::vector<Window> hidden = HideMenuBars();
    // Appended, not assigned: a second call finds the bars already hidden and returns none, and
    // the first list must survive for Release.
    d->hiddenBars.insert(d->hiddenBars.end(), hidden.begin(), hidden.end());
  }
  if (info->flags & SHIDIF_DONEBUTTON) d->doneButton = true;
  return true;
}
