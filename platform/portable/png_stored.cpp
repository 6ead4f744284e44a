// PNG encoding without a compression library: the image data in stored
// (uncompressed) deflate blocks. Bigger files, the same pixels.
#include <algorithm>
#include <vector>
#include "platform/core/png.h"
#include "platform/core/types.h"

namespace {

// Writes a PNG file by hand: the signature, then the IHDR, IDAT and IEND chunks. WritePngStream
// builds the whole image stream in memory, Chunk wraps each part with its length and checksum, and
// Put32 supplies the big-endian numbers. Crc fills its table on the first call and takes a nonzero
// table[1] as the sign that this was done.
uint32_t Crc(const uint8_t* data, size_t size, uint32_t crc = 0) {
  static uint32_t table[256];
  if (!table[1]) {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
  }
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// Assembles the chunk in memory and writes it in one call; a short write gives false.
bool Chunk(std::FILE* file, const char* type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> chunk;
  Put32(chunk, uint32_t(data.size()));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  // The checksum covers the type and the data but not the length, so the first 4 bytes are left
  // out.
  Put32(chunk, Crc(chunk.data() + 4, chunk.size() - 4));
  return std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
}

}  // namespace

bool WritePngStream(std::FILE* file, const uint32_t* pixels, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::fwrite(kSignature, 1, 8, file) != 8) return false;
  std::vector<uint8_t> header;
  Put32(header, uint32_t(width));
  Put32(header, uint32_t(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter, no interlace
  if (!Chunk(file, "IHDR", header)) return false;

  // Rows with filter type 0, then the zlib stream around them.
  std::vector<uint8_t> raw;
  // Each row takes one filter byte and three bytes per pixel.
  raw.reserve((size_t(width) * 3 + 1) * size_t(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < width; ++x) {
      uint32_t p = pixels[size_t(y) * width + x];
      raw.insert(raw.end(), {RedOf(p), GreenOf(p), BlueOf(p)});
    }
  }
  std::vector<uint8_t> z{0x78, 0x01};
  // A stored block has a 16-bit length. 70000 raw bytes become blocks of 65535 and 4465, and only
  // the second gets the final flag 1.
  constexpr size_t kMaxStored = 65535;
  for (size_t at = 0; at < raw.size(); at += kMaxStored) {
    size_t n = std::min(kMaxStored, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    // The length goes low byte first, followed by its complement, which decoders compare with it.
    z.insert(z.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
    z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
  }
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    // Adler-32 over the raw bytes, not the blocks. Reducing at every step keeps b below 65536, so
    // it fits the upper half of the result.
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  Put32(z, (b << 16) | a);
  return Chunk(file, "IDAT", z) && Chunk(file, "IEND", {});
}
