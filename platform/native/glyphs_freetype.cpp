// Glyphs rendered by FreeType from the embedded PCF files.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <deque>
#include "platform/core/font_data.h"
#include "platform/core/glyphs.h"

// Opens embedded font files with FreeType and turns characters into masks of one byte per pixel.
// OpenGlyphFace starts the library on first use and files each opened face in g_opened; the
// pointer it returns is what RenderGlyph takes to look up, load and unpack one glyph.
struct GlyphFace {
  FT_Face ft;
};

static FT_Library g_freetype = nullptr;
// A deque, because adding at its end leaves pointers to the earlier elements valid.
static std::deque<GlyphFace> g_opened;  // kept for the whole run

GlyphFace* OpenGlyphFace(int index, int* ascent, int* cellHeight, std::string* failed) {
  if (!g_freetype && FT_Init_FreeType(&g_freetype)) {
    g_freetype = nullptr;
    *failed = "FreeType";
    return nullptr;
  }
  const EmbeddedFont& file = kEmbeddedFonts[index];
  FT_Face ft;
  if (FT_New_Memory_Face(g_freetype, file.data, FT_Long(file.size), 0, &ft)) {
    *failed = file.name;
    return nullptr;
  }
  // The metrics read next belong to the selected size and are in 1/64 pixel, hence the shifts by
  // 6.
  if (ft->num_fixed_sizes > 0) FT_Select_Size(ft, 0);
  *ascent = int(ft->size->metrics.ascender >> 6);
  *cellHeight = int((ft->size->metrics.ascender - ft->size->metrics.descender) >> 6);
  return &g_opened.emplace_back(GlyphFace{ft});
}

GlyphStatus RenderGlyph(GlyphFace* face, char32_t c, Glyph* glyph) {
  FT_UInt index = FT_Get_Char_Index(face->ft, c);
  // FreeType gives index 0 for a character that the face lacks.
  if (!index) return GlyphStatus::NotInFace;
  if (FT_Load_Glyph(face->ft, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) return GlyphStatus::Failed;
  FT_GlyphSlot slot = face->ft->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  *glyph =
      Glyph{slot->bitmap_left, slot->bitmap_top,          int(bm.width),
            int(bm.rows),      int(slot->advance.x >> 6), std::vector<uint8_t>(size_t(bm.width) * bm.rows)};
  for (unsigned y = 0; y < bm.rows; ++y)
    for (unsigned x = 0; x < bm.width; ++x) {
      const uint8_t* row = bm.buffer + y * bm.pitch;
      // Mono rows pack eight pixels to a byte, leftmost in the top bit: x = 10 is bit 5 of byte 1.
      bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x] > 127;
      glyph->ink[y * bm.width + x] = on;
    }
  return GlyphStatus::Rendered;
}
