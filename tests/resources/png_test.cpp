// The launcher's PNG must show the current program icon.
#include <gtest/gtest.h>
#include <png.h>

#include <vector>

#include "platform/core/resources.h"
#include "resources/ids.h"
#include "resources/resources.h"

namespace {

TEST(LauncherPng, IsTheLargeProgramIconScaledUp) {
  SetProgramResources(ProgramResources());
  const ImageResource* icon = FindIconResource(IDI_PROGRAM, 32, 32);
  ASSERT_NE(icon, nullptr);

  png_image image{};
  // libpng's simplified interface wants a zeroed structure with the version filled in before the
  // first call.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, ZELVATRO_ICON_PNG)) << image.message;
  image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
  // BGRA takes four bytes a pixel, so one 32-bit word holds each. The size is known only after the
  // header has been read.
  std::vector<uint32_t> pixels(size_t(image.width) * image.height);
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;

  ASSERT_EQ(image.width, image.height);
  ASSERT_EQ(image.width % 32, 0u);
  const uint32_t scale = image.width / 32;
  // A width of 0 would pass the remainder check above; this stops it before the divisions by
  // scale.
  ASSERT_GE(scale, 1u);
  int wrong = 0;
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x) {
      // Each icon pixel covers a block of scale by scale: at scale 4, x = 13 reads column 3.
      uint32_t want = icon->pixels[(y / scale) * 32 + x / scale];
      uint32_t got = pixels[y * image.width + x];
      // A transparent pixel's colour does not matter.
      if (want >> 24 == 0 ? got >> 24 != 0 : got != want) ++wrong;
    }
  EXPECT_EQ(wrong, 0) << "rebuild resources/zelvatro.png with the target zelvatro_png";
}

}  // namespace
