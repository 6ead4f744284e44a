// The glyph table that platform/native/glyph_table_tool writes at build time
// from the FreeType rasteriser, for builds without FreeType.
#pragma once
#include <cstdint>

struct TableGlyph {
  uint32_t code;
  int8_t status;  // a GlyphStatus: Rendered or Failed
  int16_t left, top, width, height, advance;
  uint32_t ink;  // first bit in kGlyphInk, row-major
};

struct TableFace {
  int ascent, cellHeight;
  const TableGlyph* glyphs;  // by code
  int count;
};

extern const TableFace kTableFaces[];
extern const uint8_t kGlyphInk[];  // bits, most significant first
