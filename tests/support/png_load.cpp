// Screenshots read back with libpng.
#include <png.h>
#include <cstring>
#include "tests/support/testrun.h"

// Reads a PNG through libpng's simplified API and packs it into 0xRRGGBB pixels; when either read
// step fails, the image comes back with no size or pixels set.
Image LoadPng(const std::string& path) {
  Image image;
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  // Row stride 0 means tightly packed rows, so pixel i starts at rgb[i * 3].
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&png);
    return image;
  }
  image.width = int(png.width);
  image.height = int(png.height);
  image.pixels.resize(size_t(image.width) * image.height);
  for (size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = (uint32_t(rgb[i * 3]) << 16) | (uint32_t(rgb[i * 3 + 1]) << 8) | rgb[i * 3 + 2];
  return image;
}
