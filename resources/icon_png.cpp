// Writes the program's 32 by 32 icon, scaled up, as a PNG for desktop
// launchers: icon_png <out.png> <scale>.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/core/resources.h"
#include "resources/ids.h"
#include "resources/resources.h"

namespace {

constexpr int kIconSide = 32;
constexpr int kMaxScale = 16;

const ImageResource* LargeIcon() {
  const ResourceTable* table = ProgramResources();
  for (int32_t i = 0; i < table->iconCount; ++i)
    if (table->icons[i].id == IDI_PROGRAM && table->icons[i].width == kIconSide) return &table->icons[i];
  return nullptr;
}

// One RGBA row of the icon scaled by scale, into row (width * scale * 4 bytes).
void ScaleRow(const ImageResource* icon, int y, int scale, png_byte* row) {
  for (int x = 0; x < icon->width * scale; ++x) {
    uint32_t argb = icon->pixels[(y / scale) * icon->width + x / scale];
    for (int shift : {16, 8, 0, 24}) *row++ = png_byte(argb >> shift);
  }
}

// libpng reports a failure by jumping back to the setjmp here, so this frame
// holds nothing with a destructor and setjmp stands alone in its condition.
bool WriteImage(png_structp png, png_infop info, FILE* file, const ImageResource* icon, int scale,
                png_byte* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, icon->width * scale, icon->height * scale, 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < icon->height * scale; ++y) {
    ScaleRow(icon, y, scale, row);
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  return true;
}

bool WritePng(const char* path, const ImageResource* icon, int scale) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  std::vector<png_byte> row(size_t(icon->width) * size_t(scale) * 4);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = info && WriteImage(png, info, file, icon, scale, row.data());
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  int scale = argc == 3 ? std::atoi(argv[2]) : 0;
  if (scale < 1 || scale > kMaxScale) {
    std::fprintf(stderr, "usage: icon_png <out.png> <scale 1..%d>\n", kMaxScale);
    return 2;
  }
  const ImageResource* icon = LargeIcon();
  if (!icon || !WritePng(argv[1], icon, scale)) {
    std::fprintf(stderr, "icon_png: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
