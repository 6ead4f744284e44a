// The pixel fonts built into the program (generated from the Debian packages
// xfonts-base and fonts-spleen at configure time, see platform/native/fonts.cmake).
#pragma once

struct EmbeddedFont {
  const char* name;
  int width, height;  // the face's character cell
  bool bold;
  const unsigned char* data;  // a gzip-compressed PCF file, which FreeType reads as it is;
                              // nullptr where the glyphs come from a table
  unsigned long size;
};

extern const EmbeddedFont kEmbeddedFonts[];
extern const int kEmbeddedFontCount;
