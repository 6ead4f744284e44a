// UTF-8 text (files, paths, scripts) to the UTF-16 the window system keeps.
#pragma once
#include <cstddef>
#include <string>

// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing past
// U+10FFFF. Each byte that starts no well-formed sequence becomes U+FFFD.
// Returns the offset of the first such byte, or std::string::npos.
size_t Utf8ToUtf16(const std::string& in, std::u16string* out);
