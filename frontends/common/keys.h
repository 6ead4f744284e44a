// The keys every front end passes on: the ones with a name of their own
// (Return, arrows...), and plain keys (letters, digits, space) by their
// upper-case codes. A key's character comes on its own as text input.
#pragma once
#include <cstdint>
#include <string>
#include "platform/core/types.h"

// Numbered as the web page sends them (frontends/web/page/zelvatro-screen.js).
enum class NamedKey { None, Return, Backspace, Tab, Escape, Delete, Left, Right, Up, Down };

struct KeyStroke {
  uint32_t virtualKey;
  char16_t ch;  // the character the key makes besides its key message; 0: none
};
KeyStroke NamedKeyStroke(NamedKey key);
// The script's name for a key ("escape", "esc", "return", "enter", ...);
// None when it names none.
NamedKey NamedKeyCalled(const std::string& name);

// modifiers: kMod* bits.
void InjectNamedKey(NamedKey key, LParam modifiers);
// A letter (either case), digit or space; any other code is ignored.
void InjectPlainKey(uint32_t code, LParam modifiers);
