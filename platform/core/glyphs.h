// The glyph rasteriser under the text functions: one-bit images of the
// embedded faces' characters. Natively FreeType reads the embedded font files
// (platform/native/glyphs_freetype.cpp); a build without FreeType looks them
// up in a table that rasteriser wrote at build time (glyphs_table.cpp), so
// both draw the same pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Glyph {
  int left, top, width, height, advance;
  std::vector<uint8_t> ink;  // one byte per pixel, 0 or 1
};

struct GlyphFace;

// Opens kEmbeddedFonts[index] with its ascent and cell height in pixels;
// nullptr, with *failed naming what could not be read, when it cannot.
GlyphFace* OpenGlyphFace(int index, int* ascent, int* cellHeight, std::string* failed);

enum class GlyphStatus { Rendered, NotInFace, Failed };
GlyphStatus RenderGlyph(GlyphFace* face, char32_t c, Glyph* glyph);
