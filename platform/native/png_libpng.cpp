// PNG encoding with libpng.
#include <png.h>
#include <vector>
#include "platform/core/png.h"
#include "platform/core/types.h"

// Writes packed 32-bit pixels as an 8-bit RGB PNG through libpng, one row at a time from a single
// reused buffer. The file stays open for the caller.
bool WritePngStream(std::FILE* file, const uint32_t* pixels, int width, int height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<uint8_t> row(size_t(width) * 3);
  // libpng reports a fatal error by jumping back to this point, so a failure in a later call also
  // ends in this cleanup and returns false.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t p = pixels[size_t(y) * width + x];
      row[size_t(x) * 3] = RedOf(p);
      row[size_t(x) * 3 + 1] = GreenOf(p);
      row[size_t(x) * 3 + 2] = BlueOf(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}
