// The connector marker, the module bitmaps and icons, the program icon and the
// standard toolbar images.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/core/resources.h"
#include "platform/ui/std_images.h"
#include "resources/ids.h"
#include "resources/resources.h"

namespace {

// Pixels are 0xAARRGGBB words. The top byte is the opacity, so these three colours are fully
// opaque and a pixel of 0 is fully transparent.
constexpr uint32_t kBlack = 0xFF000000, kYellow = 0xFFFFFF00, kGrey = 0xFFC0C0C0;

// Registers the program's resources before each test, which the lookups by number depend on.
class Pictures : public testing::Test {
 protected:
  void SetUp() override { SetProgramResources(ProgramResources()); }
};

// Pixels lie row by row from the top: in an image 16 wide, (3, 2) is pixel 2 * 16 + 3 = 35.
// Nothing checks the range, so callers assert the size first or stay within it.
uint32_t At(const ImageResource* image, int x, int y) { return image->pixels[y * image->width + x]; }

TEST_F(Pictures, MarkerIsThePlugPixelForPixel) {
  const char* kRows[] = {"RRRRGGKK", "RYYYGGGK", "RYYYYGGG", "RYYYGGGK", "RRRRGGKK"};
  const ImageResource* marker = FindBitmapResource(IDB_MARKER);
  ASSERT_NE(marker, nullptr);
  ASSERT_EQ(marker->width, 8);
  ASSERT_EQ(marker->height, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 8; ++x) {
      char c = kRows[y][x];
      // K has no case of its own: any letter other than R, Y or G means black.
      uint32_t want = c == 'R' ? 0xFFFF0000 : c == 'Y' ? kYellow : c == 'G' ? 0xFF00FF00 : kBlack;
      EXPECT_EQ(At(marker, x, y), want) << x << "," << y;
    }
}

// Ties a module's icon to its bitmap. shift is how many columns to the right in the bitmap an icon
// pixel finds its source.
struct Kind {
  int icon, bitmap, shift;
};
const Kind kKinds[] = {
    {IDI_ADDER, IDB_ADDER, 0},     {IDI_MULTIPLIER, IDB_MULTIPLIER, 0}, {IDI_OSCILLATOR, IDB_OSCILLATOR, 0},
    {IDI_NOISE, IDB_NOISE, 0},     {IDI_VOLUME, IDB_VOLUME, 0},         {IDI_MICROPHONE, IDB_MICROPHONE, 0},
    {IDI_SPEAKER, IDB_SPEAKER, 1},  // the loudspeaker sits one pixel further left
};

TEST_F(Pictures, KindBitmapsAreAnOpaqueYellowSymbolOnBlack) {
  for (const Kind& kind : kKinds) {
    const ImageResource* bitmap = FindBitmapResource(kind.bitmap);
    ASSERT_NE(bitmap, nullptr) << kind.bitmap;
    ASSERT_EQ(bitmap->width, 16);
    ASSERT_EQ(bitmap->height, 16);
    int yellow = 0;
    // 256 is 16 * 16, the size asserted just above.
    for (int i = 0; i < 256; ++i) {
      EXPECT_TRUE(bitmap->pixels[i] == kBlack || bitmap->pixels[i] == kYellow) << kind.bitmap;
      yellow += bitmap->pixels[i] == kYellow;
    }
    // Rules out a blank or nearly blank picture, which the two-colour check alone would accept.
    EXPECT_GT(yellow, 16) << kind.bitmap;
  }
}

// Every icon: a grey frame, and inside it exactly the bitmap's symbol (moved by
// the kind's shift) with everything else transparent; no symbol pixel is lost.
TEST_F(Pictures, KindIconsFrameTheirBitmapsSymbol) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.icon);
    const ImageResource* icon = FindIconResource(kind.icon, 16, 16);
    const ImageResource* bitmap = FindBitmapResource(kind.bitmap);
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->width, 16);
    ASSERT_EQ(icon->height, 16);
    int shown = 0, symbol = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        // symbol counts the yellow pixels of the whole bitmap, while shown counts only those that
        // land inside the frame. With a shift of 1, the inner columns 1 to 14 read bitmap columns
        // 2 to 15, so a yellow pixel in column 0 or 1 would make the two totals differ.
        symbol += At(bitmap, x, y) == kYellow;
        if (x == 0 || y == 0 || x == 15 || y == 15) {
          EXPECT_EQ(At(icon, x, y), kGrey) << x << "," << y;
          continue;
        }
        // The frame has been skipped, so x is at most 14 and a shift of 1 still stays within the
        // row.
        uint32_t source = At(bitmap, x + kind.shift, y);
        EXPECT_EQ(At(icon, x, y), source == kYellow ? kYellow : 0u) << x << "," << y;
        shown += source == kYellow;
      }
    EXPECT_EQ(shown, symbol);
  }
}

TEST_F(Pictures, ProgramIconHasALargeAndASmallImage) {
  for (int size : {32, 16}) {
    const ImageResource* icon = FindIconResource(IDI_PROGRAM, size, size);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width, size);
    EXPECT_EQ(icon->height, size);
    // Shifting by 24 leaves only the opacity: 0 at the corner, 0xFF in the middle.
    EXPECT_EQ(At(icon, 0, 0) >> 24, 0u) << "rounded corner";
    EXPECT_EQ(At(icon, size / 2, size / 2) >> 24, 0xFFu);
  }
}

TEST(StdImages, FifteenDistinctImagesWithATransparentBackground) {
  std::set<std::basic_string<uint32_t>> seen;
  for (int i = 0; i < kStdSmallImageCount; ++i) {
    const uint32_t* image = StdSmallImage(i);
    ASSERT_NE(image, nullptr) << i;
    // Copied into a string because the set needs values it can order and compare, pixel by pixel.
    std::basic_string<uint32_t> pixels(image, image + kStdSmallImageSize * kStdSmallImageSize);
    EXPECT_EQ(pixels[0], 0u) << i;
    EXPECT_TRUE(seen.insert(pixels).second) << i << " repeats another image";
  }
  // Valid numbers run from 0 to the count less one; the first number beyond either end must give
  // null.
  EXPECT_EQ(StdSmallImage(-1), nullptr);
  EXPECT_EQ(StdSmallImage(kStdSmallImageCount), nullptr);
}

TEST(StdImages, DeleteIsARedCross) {
  const uint32_t* image = StdSmallImage(kStdDelete);
  // Both diagonals through the middle are red.
  for (int i : {3, 7, 8, 12}) {
    // Rows are 16 wide, so for i = 3 this is pixel 51 (column 3) and the next check is pixel 60
    // (column 12).
    EXPECT_EQ(image[i * 16 + i], 0xFFFF0000u) << i;
    EXPECT_EQ(image[i * 16 + 15 - i], 0xFFFF0000u) << i;
  }
}

}  // namespace
