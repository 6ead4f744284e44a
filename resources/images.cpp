// The bitmaps and icons. Pixels come from the .px pictures (generated header);
// the module icons are made here from the kinds' bitmaps, so that icon and
// bitmap can never disagree.
#include <array>
#include <iterator>

#include "resources/ids.h"
#include "resources/pictures.h"
#include "resources/tables.h"

namespace {

constexpr int32_t kPictureSize = 16;
constexpr int32_t kPicturePixels = kPictureSize * kPictureSize;
constexpr uint32_t kFrameColour = 0xFFC0C0C0;  // light grey
constexpr uint32_t kBackground = 0xFF000000;   // black behind the bitmaps' symbols
constexpr uint32_t kTransparent = 0x00000000;

using IconPixels = std::array<uint32_t, kPicturePixels>;

constexpr bool OnFrame(int32_t x, int32_t y) {
  return x == 0 || y == 0 || x == kPictureSize - 1 || y == kPictureSize - 1;
}

// The bitmap's symbol moved shift columns to the left inside a one-pixel
// frame; its black background becomes transparent.
constexpr IconPixels FramedIcon(const uint32_t* bitmap, int32_t shift) {
  IconPixels icon{};
  for (int32_t y = 0; y < kPictureSize; ++y)
    for (int32_t x = 0; x < kPictureSize; ++x) {
      int32_t from = x + shift;
      uint32_t pixel = from < kPictureSize ? bitmap[y * kPictureSize + from] : kBackground;
      if (OnFrame(x, y))
        pixel = kFrameColour;
      else if (pixel == kBackground)
        pixel = kTransparent;
      icon[y * kPictureSize + x] = pixel;
    }
  return icon;
}

// True when no pixel of the symbol would fall on or outside the frame.
constexpr bool FitsInFrame(const uint32_t* bitmap, int32_t shift) {
  for (int32_t y = 0; y < kPictureSize; ++y)
    for (int32_t x = 0; x < kPictureSize; ++x) {
      if (bitmap[y * kPictureSize + x] == kBackground) continue;
      int32_t to = x - shift;
      if (to < 0 || OnFrame(to, y)) return false;
    }
  return true;
}

constexpr int32_t kSpeakerShift = 1;  // the icon shows the loudspeaker one pixel further left

static_assert(FitsInFrame(kAdderPixels, 0) && FitsInFrame(kMultiplierPixels, 0) &&
                  FitsInFrame(kOscillatorPixels, 0) && FitsInFrame(kNoisePixels, 0) &&
                  FitsInFrame(kVolumePixels, 0) && FitsInFrame(kMicrophonePixels, 0) &&
                  FitsInFrame(kSpeakerPixels, kSpeakerShift),
              "a module picture reaches the icon's frame");

constexpr IconPixels kAdderIcon = FramedIcon(kAdderPixels, 0);
constexpr IconPixels kMultiplierIcon = FramedIcon(kMultiplierPixels, 0);
constexpr IconPixels kOscillatorIcon = FramedIcon(kOscillatorPixels, 0);
constexpr IconPixels kNoiseIcon = FramedIcon(kNoisePixels, 0);
constexpr IconPixels kVolumeIcon = FramedIcon(kVolumePixels, 0);
constexpr IconPixels kMicrophoneIcon = FramedIcon(kMicrophonePixels, 0);
constexpr IconPixels kSpeakerIcon = FramedIcon(kSpeakerPixels, kSpeakerShift);

constexpr ImageResource Kind(int32_t id, const uint32_t* pixels) {
  return {id, kPictureSize, kPictureSize, pixels};
}

}  // namespace

const ImageResource kBitmaps[] = {
    Kind(IDB_ADDER, kAdderPixels),
    Kind(IDB_MULTIPLIER, kMultiplierPixels),
    Kind(IDB_OSCILLATOR, kOscillatorPixels),
    Kind(IDB_SPEAKER, kSpeakerPixels),
    {IDB_MARKER, kMarkerWidth, kMarkerHeight, kMarkerPixels},
    Kind(IDB_NOISE, kNoisePixels),
    Kind(IDB_VOLUME, kVolumePixels),
    Kind(IDB_MICROPHONE, kMicrophonePixels),
};
const int32_t kBitmapCount = int32_t(std::size(kBitmaps));

const ImageResource kIcons[] = {
    {IDI_PROGRAM, kProgramLargeWidth, kProgramLargeHeight, kProgramLargePixels},
    {IDI_PROGRAM, kProgramSmallWidth, kProgramSmallHeight, kProgramSmallPixels},
    Kind(IDI_SPEAKER, kSpeakerIcon.data()),
    Kind(IDI_ADDER, kAdderIcon.data()),
    Kind(IDI_OSCILLATOR, kOscillatorIcon.data()),
    Kind(IDI_MULTIPLIER, kMultiplierIcon.data()),
    Kind(IDI_NOISE, kNoiseIcon.data()),
    Kind(IDI_VOLUME, kVolumeIcon.data()),
    Kind(IDI_MICROPHONE, kMicrophoneIcon.data()),
};
const int32_t kIconCount = int32_t(std::size(kIcons));
