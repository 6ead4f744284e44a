// Glyphs looked up in the table the native rasteriser wrote at build time.
#include <algorithm>
#include <deque>
#include "platform/core/font_data.h"
#include "platform/core/glyphs.h"
#include "platform/portable/glyph_table.h"

// Serves glyphs from prebuilt tables and unpacks their bits to one byte per pixel. OpenGlyphFace
// checks the index, copies out the metrics and returns an entry kept in g_opened, whose table
// RenderGlyph then searches.
struct GlyphFace {
  const TableFace* table;
};

static std::deque<GlyphFace> g_opened;  // kept for the whole run

GlyphFace* OpenGlyphFace(int index, int* ascent, int* cellHeight, std::string* failed) {
  if (index < 0 || index >= kEmbeddedFontCount) {
    *failed = "no such face";
    return nullptr;
  }
  *ascent = kTableFaces[index].ascent;
  *cellHeight = kTableFaces[index].cellHeight;
  return &g_opened.emplace_back(GlyphFace{&kTableFaces[index]});
}

GlyphStatus RenderGlyph(GlyphFace* face, char32_t c, Glyph* glyph) {
  const TableGlyph* begin = face->table->glyphs;
  const TableGlyph* end = begin + face->table->count;
  // The binary search relies on entries sorted by ascending code. It stops at the first code not
  // below c, which may be a different character, so equality is tested next.
  const TableGlyph* g = std::lower_bound(begin, end, uint32_t(c),
                                         [](const TableGlyph& e, uint32_t code) { return e.code < code; });
  if (g == end || g->code != uint32_t(c)) return GlyphStatus::NotInFace;
  if (g->status != int8_t(GlyphStatus::Rendered)) return GlyphStatus::Failed;
  *glyph = Glyph{g->left,   g->top,     g->width,
                 g->height, g->advance, std::vector<uint8_t>(size_t(g->width) * size_t(g->height))};
  for (size_t i = 0; i < glyph->ink.size(); ++i) {
    // Bits follow each other without padding at row ends: with ink = 13, pixel 0 is in byte 1,
    // shifted down by 2.
    uint32_t bit = g->ink + uint32_t(i);
    glyph->ink[i] = (kGlyphInk[bit >> 3] >> (7 - (bit & 7))) & 1;
  }
  return GlyphStatus::Rendered;
}
