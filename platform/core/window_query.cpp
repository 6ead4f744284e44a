// Window queries and text: geometry, relations, text and per-window data.
#include <algorithm>
#include <cstring>
#include "platform/core/core.h"

// Answers questions about a window from its record: relations, geometry, text and user data. Each
// call resolves the handle through FindRec, and an unknown one yields a neutral result such as
// null, zero or an empty rectangle. Positions on the screen build on ClientOrigin, while text
// travels through messages so that a window's procedure can handle it. ToUtf8 stands apart and
// converts UTF-16 strings.
Window GetParent(Window window) {
  WindowRec* rec = FindRec(window);
  return rec && rec->parent ? rec->parent->handle : nullptr;
}

Window GetDlgItem(Window parent, int id) {
  WindowRec* rec = FindRec(parent);
  if (!rec) return nullptr;
  // Looks at direct children only; owned windows share the list but are skipped.
  for (WindowRec* kid : rec->children)
    if (kid->child && kid->id == id) return kid->handle;
  return nullptr;
}

int GetDlgCtrlID(Window window) {
  WindowRec* rec = FindRec(window);
  return rec ? rec->id : 0;
}

bool GetClassName(Window window, char16_t* buffer, int capacity) {
  WindowRec* rec = FindRec(window);
  if (!rec || !buffer || capacity <= 0) return false;
  // Leaves room for the terminator: with a capacity of 4, a longer name is cut to 3 units.
  size_t n = std::min(rec->cls->name.size(), size_t(capacity - 1));
  std::memcpy(buffer, rec->cls->name.data(), n * sizeof(char16_t));
  buffer[n] = 0;
  return true;
}

Rect GetClientRect(Window window) {
  WindowRec* rec = FindRec(window);
  if (!rec) return {0, 0, 0, 0};
  return {0, 0, rec->rect.right - rec->rect.left, rec->rect.bottom - rec->rect.top};
}

Rect GetWindowRect(Window window) {
  WindowRec* rec = FindRec(window);
  if (!rec) return {0, 0, 0, 0};
  Point o = ClientOrigin(rec);
  // The size comes from the stored rectangle; only the origin needs converting.
  return {o.x, o.y, o.x + rec->rect.right - rec->rect.left, o.y + rec->rect.bottom - rec->rect.top};
}

Point ClientToScreen(Window window, Point p) {
  WindowRec* rec = FindRec(window);
  if (!rec) return p;
  Point o = ClientOrigin(rec);
  return {p.x + o.x, p.y + o.y};
}

Point ScreenToClient(Window window, Point p) {
  WindowRec* rec = FindRec(window);
  // With no window to relate to, the point comes back unchanged.
  if (!rec) return p;
  Point o = ClientOrigin(rec);
  return {p.x - o.x, p.y - o.y};
}

// --- text and data -------------------------------------------------------------

void SetWindowText(Window window, const char16_t* text) {
  if (FindRec(window)) SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LParam>(text));
}

int GetWindowText(Window window, char16_t* buffer, int capacity) {
  // The capacity counts the terminator and must be positive, as it is cast to an unsigned WParam.
  if (!FindRec(window) || !buffer || capacity <= 0) return 0;
  return int(SendMessage(window, WM_GETTEXT, WParam(capacity), reinterpret_cast<LParam>(buffer)));
}

void SetWindowData(Window window, void* data) {
  if (WindowRec* rec = FindRec(window)) rec->data = data;
}

void* GetWindowData(Window window) {
  WindowRec* rec = FindRec(window);
  return rec ? rec->data : nullptr;
}

std::string ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    // The bounds check keeps a high surrogate at the end from reading past the text. D83D DE00
    // combines to U+1F600, and the increment consumes the second unit.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;  // a lone surrogate
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      // Four bytes carry 3, 6, 6 and 6 bits: U+1F600 becomes F0 9F 98 80.
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}
