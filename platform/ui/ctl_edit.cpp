// Edit boxes: single or multi-line, left or centred, bordered, read-only and
// digits-only, with a caret placed by a tap and moved by typing.
#include <algorithm>
#include <climits>
#include "platform/ui/controls.h"
#include "platform/ui/ctl_internal.h"

namespace {

// Implements edit boxes behind EditProc. The text lives in the window itself; the EditData kept in
// g_edits from WM_CREATE to WM_DESTROY holds only style, caret, focus and font. Painting and taps
// both go through MakeLayout and LineLeft, so a tap finds the characters where they were drawn.
// Typing changes a copy of the text, StoreText puts it back, and the parent hears of it last,
// since it may remove the box in answer.
constexpr int kMargin = 2;             // between the frame and the text
constexpr size_t kMaxEditText = 4096;  // longer input is refused
constexpr char16_t kBackspace = 8;
constexpr char16_t kReturn = u'\r';

struct EditData {
  uint32_t style;
  // Counted in UTF-16 units; a value equal to the text length puts it after the last character.
  size_t caret = 0;  // a character boundary of the text
  bool focused = false;
  Font* font = nullptr;
};

PerWindow<EditData> g_edits;

EditData* DataOf(Window window) { return g_edits.Find(window); }

// Where the text lies in the client area, for painting and for taps alike.
struct Layout {
  std::u16string text;
  std::vector<TextLine> lines;
  Rect area;
  int top, lineHeight;
};

int WidthOf(Surface* s, const std::u16string& text, int start, int end) {
  return MeasureText(s, text.data() + start, end - start).cx;
}

Layout MakeLayout(Window window, Surface* s, const EditData& d) {
  Layout l;
  l.text = WindowTextOf(window);
  Rect c = GetClientRect(window);
  // A bordered box needs one more pixel for its frame: 3 instead of 2.
  int inset = kMargin + ((d.style & WS_BORDER) ? 1 : 0);
  l.area = {c.left + inset, c.top + inset, c.right - inset, c.bottom - inset};
  // Measured on a fixed character, so an empty text has a line height too.
  l.lineHeight = MeasureText(s, u"0", 1).cy;
  if (d.style & ES_MULTILINE) {
    l.lines = WrapText(s, l.text, l.area.right - l.area.left);
    l.top = l.area.top;
  } else {
    // An empty text still makes one line, from 0 to 0, which gives the caret a place.
    l.lines = {{0, int(l.text.size())}};
    // Centred in the full client height: a 16-pixel line in a 24-pixel box starts 4 below the top.
    l.top = c.top + (c.bottom - c.top - l.lineHeight) / 2;
  }
  return l;
}

// Centred lines sit in the middle; a line wider than the box is shown from
// its left end, scrolled so that the caret stays in view.
int LineLeft(Surface* s, const Layout& l, const EditData& d, const TextLine& line) {
  int width = WidthOf(s, l.text, line.start, line.end);
  int room = l.area.right - l.area.left;
  if (width <= room) return (d.style & ES_CENTER) ? l.area.left + (room - width) / 2 : l.area.left;
  // The caret may belong to another line; it then counts as being at the nearer end of this one.
  int caretLine = std::clamp(int(d.caret), line.start, line.end);
  int toCaret = WidthOf(s, l.text, line.start, caretLine);
  // With room 100 and the caret 130 pixels into the line, the line moves left by 31, which puts
  // the caret in column 99, the last visible one.
  return l.area.left - std::max(0, toCaret - room + 1);
}

// Where one line ends at the index at which the next begins, the caret belongs to the upper line,
// because the first match wins.
size_t LineOfCaret(const Layout& l, size_t caret) {
  for (size_t i = 0; i < l.lines.size(); ++i)
    if (caret <= size_t(l.lines[i].end)) return i;
  return l.lines.size() - 1;
}

size_t CaretAt(Surface* s, const Layout& l, const EditData& d, int x, int y) {
  int row = l.lineHeight > 0 ? (y - l.top) / l.lineHeight : 0;
  if (y < l.top) row = 0;
  // Taps below the text go to the last line, and taps above it to the first.
  const TextLine& line = l.lines[size_t(std::clamp(row, 0, int(l.lines.size()) - 1))];
  int left = LineLeft(s, l, d, line);
  size_t best = size_t(line.start);
  int bestDistance = INT_MAX;
  for (int i = line.start; i <= line.end; ++i) {
    int distance = std::abs(left + WidthOf(s, l.text, line.start, i) - x);
    // With boundaries at 0, 8 and 16, a tap at 11 picks index 1. At 12 the distances to 8 and 16
    // are equal, and the strict comparison keeps the earlier one.
    if (distance < bestDistance) best = size_t(i), bestDistance = distance;
  }
  return best;
}

void Paint(Window window, Surface* s, const EditData& d) {
  Rect c = GetClientRect(window);
  // Must come before MakeLayout, because AskColors selects the font that the layout measures with.
  FillRect(s, c, AskColors(window, s, WM_CTLCOLOREDIT, d.font));
  Color ink = TextColorOf(s);
  if (d.style & WS_BORDER) FrameColor(s, c, ink);
  Layout l = MakeLayout(window, s, d);
  // AskColors starts from OPAQUE, which would draw the text background colour over the fill.
  SetBkMode(s, TRANSPARENT);
  size_t caretLine = LineOfCaret(l, d.caret);
  for (size_t i = 0; i < l.lines.size(); ++i) {
    const TextLine& line = l.lines[i];
    int left = LineLeft(s, l, d, line);
    int y = l.top + int(i) * l.lineHeight;
    TextOut(s, left, y, l.text.data() + line.start, line.end - line.start);
    if (d.focused && i == caretLine) {
      // If wrapping leaves characters between two lines, the caret can lie before this line's
      // start; it is then drawn at the left end.
      int x = left + WidthOf(s, l.text, line.start, std::max(line.start, int(d.caret)));
      FillColor(s, {x, y, x + 1, y + l.lineHeight}, ink);
    }
  }
}

// Replaces the text without the WM_SETTEXT notification; the caller notifies.
void StoreText(Window window, const std::u16string& text) {
  // Goes straight to DefWindowProc because OnSetText would move the caret to the end and send
  // EN_CHANGE itself.
  DefWindowProc(window, WM_SETTEXT, 0, reinterpret_cast<LParam>(text.c_str()));
  InvalidateRect(window, nullptr, false);
}

void OnCreate(Window window, const CreateInfo* info) {
  EditData* d = g_edits.Create(window);
  d->style = info->style;
  // The caret starts behind the initial text.
  d->caret = info->text ? std::char_traits<char16_t>::length(info->text) : 0;
}

void OnPaint(Window window) {
  PaintInfo info;
  Surface* s = BeginPaint(window, &info);
  if (EditData* d = DataOf(window); s && d) Paint(window, s, *d);
  EndPaint(window, &info);
}

void OnTap(Window window, LParam point) {
  if (GetFocus() != window) SetFocus(window);
  EditData* d = DataOf(window);
  if (!d) return;  // the parent removed it on the focus notification
  Surface* s = GetSurface(window);
  AskColors(window, s, WM_CTLCOLOREDIT, d->font);  // the font the text is drawn in
  d->caret = CaretAt(s, MakeLayout(window, s, *d), *d, PointX(point), PointY(point));
  ReleaseSurface(window, s);
  InvalidateRect(window, nullptr, false);
}

void OnChar(Window window, char16_t ch) {
  EditData* d = DataOf(window);
  if (!d || (d->style & ES_READONLY)) return;
  std::u16string text = WindowTextOf(window);
  // Clamped because the stored caret could lie beyond the present text, and erase and insert need
  // a valid position.
  size_t caret = std::min(d->caret, text.size());
  if (ch == kBackspace) {
    if (caret == 0) return;
    text.erase(caret - 1, 1);
    d->caret = caret - 1;
  } else {
    // In a single-line box Return stays a control character, and the next test drops it.
    if (ch == kReturn && (d->style & ES_MULTILINE)) ch = u'\n';
    if (ch < u' ' && ch != u'\n') return;
    // This refuses the line break as well, so a digits-only box stays on one line even with
    // ES_MULTILINE.
    if ((d->style & ES_NUMBER) && (ch < u'0' || ch > u'9')) return;
    // Limits typing only: Backspace has been handled above, and OnSetText does not check the
    // length.
    if (text.size() >= kMaxEditText) return;
    text.insert(caret, 1, ch);
    d->caret = caret + 1;
  }
  StoreText(window, text);
  NotifyParent(window, EN_CHANGE);
}

void OnKey(Window window, WParam key) {
  EditData* d = DataOf(window);
  if (!d) return;
  size_t length = size_t(SendMessage(window, WM_GETTEXTLENGTH, 0, 0));
  d->caret = std::min(d->caret, length);
  // The arrow keys come before the read-only test, so the caret also moves in a read-only box.
  if (key == VK_LEFT && d->caret > 0) d->caret--;
  if (key == VK_RIGHT && d->caret < length) d->caret++;
  InvalidateRect(window, nullptr, false);
  // Delete removes the character after the caret, which stays where it is; at the end of the text
  // there is nothing to remove.
  if (key != VK_DELETE || (d->style & ES_READONLY) || d->caret >= length) return;
  std::u16string text = WindowTextOf(window);
  text.erase(d->caret, 1);
  StoreText(window, text);
  NotifyParent(window, EN_CHANGE);
}

LResult OnSetText(Window window, LParam text) {
  LResult r = DefWindowProc(window, WM_SETTEXT, 0, text);
  // The old position may not exist in the new text, so the caret goes to its end.
  if (EditData* d = DataOf(window)) d->caret = size_t(SendMessage(window, WM_GETTEXTLENGTH, 0, 0));
  InvalidateRect(window, nullptr, false);
  NotifyParent(window, EN_CHANGE);
  return r;
}

void OnFocus(Window window, bool focused) {
  EditData* d = DataOf(window);
  if (!d) return;
  d->focused = focused;
  InvalidateRect(window, nullptr, false);
  // Sent after the state is updated, and d is not used again, since the parent may remove the box
  // in answer.
  NotifyParent(window, focused ? EN_SETFOCUS : EN_KILLFOCUS);
}

}  // namespace

LResult EditProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_CREATE: OnCreate(window, reinterpret_cast<const CreateInfo*>(lParam)); return 0;
    case WM_DESTROY: g_edits.Erase(window); return 0;
    case WM_PAINT: OnPaint(window); return 0;
    case WM_LBUTTONDOWN: OnTap(window, lParam); return 0;
    case WM_CHAR: OnChar(window, char16_t(wParam)); return 0;
    case WM_KEYDOWN: OnKey(window, wParam); return 0;
    case WM_SETTEXT: return OnSetText(window, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: OnFocus(window, message == WM_SETFOCUS); return 0;
    case WM_SETFONT:
      if (EditData* d = DataOf(window)) d->font = reinterpret_cast<Font*>(wParam);
      return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}
