// The one UTF-8 reader behind files, scripts and the window's typed text:
// well-formed text comes through whole, and every byte that starts no
// well-formed sequence becomes one U+FFFD, the rest of the text kept.
#include "platform/core/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, WellFormedTextComesThroughAndEachBadByteBecomesOneReplacement) {
  const std::u16string R(1, char16_t(0xFFFD));
  struct Case {
    const char* name;
    std::string in;
    std::u16string out;
    size_t firstBad;
  };
  const Case cases[] = {
      {"ascii", "abc", u"abc", std::string::npos},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5", u"\u00E9\u20AC\U0001F3B5",
       std::string::npos},
      {"largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", std::string::npos},
      {"lone continuation", "a\x80z", u"a" + R + u"z", 1},
      {"overlong slash", "\xC0\xAF", R + R, 0},
      {"overlong three bytes", "\xE0\x80\xAF", R + R + R, 0},
      {"surrogate", "x\xED\xA0\x80", u"x" + R + R + R, 1},
      {"past U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R, 0},
      {"cut short at the end", "ok\xE2\x82", u"ok" + R + R, 2},
      {"cut short by ascii", "\xE2\x82x", R + R + u"x", 0},
      {"never a lead byte", "\xFF\xFE", R + R, 0},
  };
  for (const Case& c : cases) {
    std::u16string out = u"left over";
    EXPECT_EQ(Utf8ToUtf16(c.in, &out), c.firstBad) << c.name;
    EXPECT_EQ(out, c.out) << c.name;
  }
}

}  // namespace
