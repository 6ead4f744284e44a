// The glyph table of the web build against the FreeType rasteriser it was
// made from: every character of every face, metrics and ink. The table's
// functions are compiled here under other names (see CMakeLists.txt), so
// both live in one program.
#include <gtest/gtest.h>
#include <string>
#include "platform/core/font_data.h"
#include "platform/core/glyphs.h"

struct TableGlyphFace;
TableGlyphFace* TableOpenGlyphFace(int index, int* ascent, int* cellHeight, std::string* failed);
GlyphStatus TableRenderGlyph(TableGlyphFace* face, char32_t c, Glyph* glyph);
extern const EmbeddedFont kTableEmbeddedFonts[];
extern const int kTableEmbeddedFontCount;

namespace {

TEST(GlyphTable, EveryCharacterIsWhatFreeTypeDraws) {
  ASSERT_EQ(kTableEmbeddedFontCount, kEmbeddedFontCount);
  int rendered = 0;
  for (int f = 0; f < kEmbeddedFontCount; ++f) {
    const EmbeddedFont& font = kEmbeddedFonts[f];
    SCOPED_TRACE(font.name);
    EXPECT_STREQ(kTableEmbeddedFonts[f].name, font.name);
    EXPECT_EQ(kTableEmbeddedFonts[f].width, font.width);
    EXPECT_EQ(kTableEmbeddedFonts[f].height, font.height);
    EXPECT_EQ(kTableEmbeddedFonts[f].bold, font.bold);
    int ascent = 0, cell = 0, tableAscent = 0, tableCell = 0;
    std::string failed;
    GlyphFace* native = OpenGlyphFace(f, &ascent, &cell, &failed);
    TableGlyphFace* table = TableOpenGlyphFace(f, &tableAscent, &tableCell, &failed);
    ASSERT_TRUE(native && table) << failed;
    EXPECT_EQ(tableAscent, ascent);
    EXPECT_EQ(tableCell, cell);
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
      Glyph a{}, b{};
      GlyphStatus status = RenderGlyph(native, c, &a);
      ASSERT_EQ(TableRenderGlyph(table, c, &b), status) << "U+" << std::hex << uint32_t(c);
      if (status != GlyphStatus::Rendered) continue;
      ++rendered;
      ASSERT_TRUE(a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height &&
                  a.advance == b.advance && a.ink == b.ink)
          << "U+" << std::hex << uint32_t(c);
    }
  }
  EXPECT_GT(rendered, 7 * 190);  // at least the Latin-1 printables of each face
}

}  // namespace
