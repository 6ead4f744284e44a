// One table of named keys for the front ends and the script.
#include "frontends/common/keys.h"
#include "platform/core/frontend.h"
#include "platform/core/window.h"

namespace {

// A single table ties each named key to its virtual key, its character and its script names.
// Lookups by key and by name both scan it, and the inject functions pass what they find on as key
// input. A new key needs its enum value and one row here.
struct NamedKeyRow {
  NamedKey key;
  KeyStroke stroke;
  const char* names[2];  // in scripts
};
constexpr NamedKeyRow kNamedKeys[] = {
    {NamedKey::Return, {VK_RETURN, u'\r'}, {"return", "enter"}},
    {NamedKey::Backspace, {VK_BACK, 8}, {"backspace", nullptr}},
    {NamedKey::Tab, {VK_TAB, 9}, {"tab", nullptr}},
    {NamedKey::Escape, {VK_ESCAPE, 27}, {"escape", "esc"}},
    {NamedKey::Delete, {VK_DELETE, 0}, {"delete", nullptr}},
    {NamedKey::Left, {VK_LEFT, 0}, {"left", nullptr}},
    {NamedKey::Right, {VK_RIGHT, 0}, {"right", nullptr}},
    {NamedKey::Up, {VK_UP, 0}, {"up", nullptr}},
    {NamedKey::Down, {VK_DOWN, 0}, {"down", nullptr}},
};

}  // namespace

KeyStroke NamedKeyStroke(NamedKey key) {
  for (const NamedKeyRow& row : kNamedKeys)
    if (row.key == key) return row.stroke;
  // Virtual key 0 marks a key without a row; InjectNamedKey tests it, so None injects nothing.
  return {0, 0};
}

NamedKey NamedKeyCalled(const std::string& name) {
  for (const NamedKeyRow& row : kNamedKeys)
    for (const char* n : row.names)
      if (n && name == n) return row.key;
  return NamedKey::None;
}

void InjectNamedKey(NamedKey key, LParam modifiers) {
  KeyStroke stroke = NamedKeyStroke(key);
  if (stroke.virtualKey) InjectKey(stroke.virtualKey, modifiers, stroke.ch);
}

void InjectPlainKey(uint32_t code, LParam modifiers) {
  // Letters go out by upper-case code: 'a' is 97 - 97 + 65 = 65. The range test below accepts no
  // lower-case ones.
  if (code >= 'a' && code <= 'z') code = code - 'a' + 'A';
  if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') || code == ' ')
    InjectKey(code, modifiers, 0);
}
