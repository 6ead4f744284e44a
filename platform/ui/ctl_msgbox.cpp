// Message boxes: a caption, the wrapped text and an OK button, centred over
// the area between the top bar and the menu bar. Return, Escape or OK close it.
#include <algorithm>
#include "platform/ui/controls.h"
#include "platform/ui/ctl_internal.h"
#include "platform/ui/shell.h"
#include "platform/core/frontend.h"

namespace {

constexpr int kBoxWidth = 200;
constexpr int kPad = 6;
constexpr int kCaptionHeight = 18;
constexpr int kButtonWidth = 48, kButtonHeight = 20;
constexpr int kAreaTop = kTopBarHeight, kAreaBottom = kScreenHeight - kMenuBarHeight;
constexpr Color kCaptionFace = Rgb(0, 0, 0), kCaptionText = Rgb(255, 255, 255);

// The record lives on MessageBox's stack and is attached by OnCreate; after WM_DESTROY this gives
// nullptr.
ModalRecord* RecordOf(Window box) { return static_cast<ModalRecord*>(GetWindowData(box)); }

// BoxHeight and Paint must wrap to this same width, or the measured number of lines would differ
// from the drawn one.
int TextWidth() { return kBoxWidth - 2 * kPad; }

// Caption, paddings and button take 18 + 6 + 6 + 20 + 6 = 56 pixels, and the text adds its lines.
// Three lines of 12 pixels give 92. The result is capped at the space between the two bars.
int BoxHeight(const std::u16string& text) {
  int lines = int(WrapText(nullptr, text, TextWidth()).size());
  int lineHeight = MeasureText(nullptr, u"0", 1).cy;
  int height = kCaptionHeight + kPad + lines * lineHeight + kPad + kButtonHeight + kPad;
  return std::min(height, kAreaBottom - kAreaTop);
}

LResult OnCreate(Window box, const CreateInfo* info) {
  // Attached before anything else, so that painting and commands find the record.
  SetWindowData(box, info->createParam);
  // Centred across the box, (200 - 48) / 2 = 76 from the left, with its lower edge kPad above the
  // bottom. Its number IDOK is what WM_COMMAND is tested for.
  Window ok = CreateWindowEx(0, kButtonClass, u"OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON,
                             (info->cx - kButtonWidth) / 2, info->cy - kPad - kButtonHeight, kButtonWidth,
                             kButtonHeight, box, IDOK, nullptr);
  return ok ? 0 : -1;
}

void Paint(Window box, Surface* s, const ModalRecord& m) {
  Rect c = GetClientRect(box);
  FillColor(s, c, kControlFace);
  FrameColor(s, c, kControlFrame);
  // Drawn after the frame, so the caption bar covers the frame's top part.
  FillColor(s, {c.left, c.top, c.right, c.top + kCaptionHeight}, kCaptionFace);
  SetBkMode(s, TRANSPARENT);
  SetTextColor(s, kCaptionText);
  // DT_NOPREFIX makes an ampersand in the caption show as itself.
  DrawText(s, m.caption.c_str(), int(m.caption.size()),
           {c.left + kPad, c.top, c.right - kPad, c.top + kCaptionHeight},
           DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SetTextColor(s, kControlText);
  int lineHeight = MeasureText(s, u"0", 1).cy;
  int y = c.top + kCaptionHeight + kPad;
  // Each wrapped line is a start and end offset into m.text, so the pieces are drawn straight from
  // the string without copies.
  for (const TextLine& line : WrapText(s, m.text, TextWidth())) {
    TextOut(s, c.left + kPad, y, m.text.data() + line.start, line.end - line.start);
    y += lineHeight;
  }
}

void OnPaint(Window box) {
  PaintInfo info;
  Surface* s = BeginPaint(box, &info);
  if (ModalRecord* m = RecordOf(box); s && m) Paint(box, s, *m);
  EndPaint(box, &info);
}

// Only marks the record. RunModal notices once the message has been handled and destroys the box
// then, so the window does not vanish inside its own handler.
void Dismiss(Window box) {
  if (ModalRecord* m = RecordOf(box)) {
    m->done = true;
    m->result = IDOK;
  }
}

}  // namespace

LResult MessageBoxProc(Window box, uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_CREATE: return OnCreate(box, reinterpret_cast<const CreateInfo*>(lParam));
    case WM_DESTROY: SetWindowData(box, nullptr); return 0;
    case WM_PAINT: OnPaint(box); return 0;
    case WM_COMMAND:
      // The low word holds the control number, the high word the notification code, which is not
      // looked at.
      if (LowWord(wParam) == IDOK) Dismiss(box);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) Dismiss(box);
      return 0;
    // Kept from DefWindowProc, so that closing takes the same path as OK.
    case WM_CLOSE: Dismiss(box); return 0;
    default: return DefWindowProc(box, message, wParam, lParam);
  }
}

// Blocks until the box is closed. The last parameter is ignored, as there is only the OK form. A
// null text or caption is shown as empty.
int MessageBox(Window owner, const char16_t* text, const char16_t* caption, uint32_t) {
  RegisterControlClasses();
  ModalRecord record{ModalKind::MessageBox};
  record.caption = caption ? caption : u"";
  record.text = text ? text : u"";
  record.focusBefore = GetFocus();
  int height = BoxHeight(record.text);
  // Centres the box between the bars: a height of 92 in an area of 200 leaves 54 pixels above it.
  int top = kAreaTop + (kAreaBottom - kAreaTop - height) / 2;
  record.window = CreateWindowEx(0, kMessageBoxClass, record.caption.c_str(), WS_POPUP | WS_VISIBLE,
                                 (kScreenWidth - kBoxWidth) / 2, top, kBoxWidth, height, TopLevelOwner(owner),
                                 0, &record);
  // Returns before RunModal, so the owner has not been disabled at this point.
  if (!record.window) return 0;
  RunModal(&record, owner);
  return IDOK;
}
