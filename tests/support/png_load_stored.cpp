// Screenshots read back without libpng (the web build): the 8-bit RGB
// images with stored deflate blocks and unfiltered rows that its own
// encoder writes. Anything else reads as no image.
#include <cstdio>
#include <iterator>
#include "tests/support/testrun.h"

namespace {

// Walks the PNG's chunks, joins the IDAT data into one zlib stream, unpacks its stored blocks and
// turns the RGB rows into 0xRRGGBB pixels. Get32 reads the big-endian chunk lengths and image
// sizes, and Inflate copies the blocks out. The image is filled in only once the unpacked size
// matches the header's.
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool Inflate(const std::vector<uint8_t>& z, std::vector<uint8_t>* out) {
  size_t at = 2;  // the zlib header
  for (bool last = false; !last;) {
    // Bits 1 and 2 hold the block type, 0 for stored; the five bytes are the flags, the length and
    // its complement.
    if (at + 5 > z.size() || (z[at] & 0x06) != 0) return false;  // stored blocks only
    last = z[at] & 1;
    // The length is little-endian: bytes 0x34 0x12 give 0x1234.
    size_t n = z[at + 1] | size_t(z[at + 2]) << 8;
    at += 5;
    if (at + n > z.size()) return false;
    out->insert(out->end(), z.begin() + long(at), z.begin() + long(at + n));
    at += n;
  }
  return true;
}

}  // namespace

Image LoadPng(const std::string& path) {
  Image image;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return image;
  std::vector<uint8_t> bytes;
  for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(uint8_t(c));
  std::fclose(file);
  int width = 0, height = 0;
  std::vector<uint8_t> z, raw;
  // Starts after the 8-byte signature; a chunk takes 12 bytes besides its data: length, type and
  // CRC.
  for (size_t at = 8; at + 12 <= bytes.size();) {
    size_t n = Get32(&bytes[at]);
    std::string type(bytes.begin() + long(at + 4), bytes.begin() + long(at + 8));
    const uint8_t* data = &bytes[at + 8];
    if (at + 12 + n > bytes.size()) return image;
    if (type == "IHDR" && n >= 13 && data[8] == 8 && data[9] == 2) {
      width = int(Get32(data));
      height = int(Get32(data + 4));
    }
    if (type == "IDAT") z.insert(z.end(), data, data + n);
    at += 12 + n;
  }
  // One filter byte precedes each row, so a width of 240 gives 721.
  size_t stride = size_t(width) * 3 + 1;
  if (width <= 0 || !Inflate(z, &raw) || raw.size() != stride * size_t(height)) return image;
  image.width = width;
  image.height = height;
  image.pixels.resize(size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = &raw[stride * size_t(y)];
    if (row[0] != 0) return Image{};
    for (int x = 0; x < width; ++x)
      image.pixels[size_t(y) * width + x] =
          uint32_t(row[1 + x * 3]) << 16 | uint32_t(row[2 + x * 3]) << 8 | row[3 + x * 3];
  }
  return image;
}
