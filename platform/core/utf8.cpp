// Strict UTF-8 to UTF-16: a byte that starts no well-formed sequence becomes
// U+FFFD, so text from files and scripts never carries a malformed unit.
#include "platform/core/utf8.h"

#include <cstdint>

size_t Utf8ToUtf16(const std::string& in, std::u16string* out) {
  static const uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  size_t firstBad = std::string::npos;
  out->clear();
  for (size_t i = 0; i < in.size();) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    bool ok = n >= 0 && i + size_t(n) < in.size();
    uint32_t cp = ok ? (n == 0 ? c : c & (0x3Fu >> n)) : 0;
    for (int k = 1; ok && k <= n; k++) {
      unsigned char d = static_cast<unsigned char>(in[i + size_t(k)]);
      ok = (d >> 6) == 2;
      cp = (cp << 6) | (d & 0x3Fu);
    }
    if (ok) ok = cp >= kLeast[n] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    if (!ok) {
      if (firstBad == std::string::npos) firstBad = i;
      *out += char16_t(0xFFFD);
      i++;
      continue;
    }
    i += size_t(n) + 1;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *out += char16_t(0xD800 + (cp >> 10));
      *out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      *out += char16_t(cp);
    }
  }
  return firstBad;
}
