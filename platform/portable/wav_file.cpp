// The --mic reader without libsndfile: PCM (8 to 32 bits) and IEEE float
// data, converted the way libsndfile does, bad files refused with its words.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include "platform/wave/wav_file.h"
#include "platform/wave/wave_backend.h"

namespace {

// Parses RIFF/WAVE files and delivers their samples as 16-bit integers or doubles. OpenWav opens
// the file and has ReadFormat walk the chunks, which leaves the stream at the first sample and
// framesLeft at the number of whole frames present. ReadFrames reads on from there, converts each
// sample with SampleShort or SampleDouble and lowers framesLeft, so reading stops at the end of
// the data chunk. The reader owns the stream until CloseWav.
uint32_t Get16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Get32(const uint8_t* p) { return Get16(p) | Get16(p + 2) << 16; }

// Reads errno, so it has to be called before another library call can change it.
std::string SystemError() { return std::string("System error : ") + std::strerror(errno) + "."; }

}  // namespace

struct WavReader {
  std::FILE* file;
  bool isFloat;
  int bytesPerSample, channels;
  // Frames of the data chunk not yet read; it caps every read.
  int64_t framesLeft;
};

namespace {

// Fills r and info from the chunks before the samples. On false, error holds the reason and both
// may be partly filled.
bool ReadFormat(std::FILE* file, WavReader* r, WavInfo* info, std::string* error) {
  uint8_t riff[12];
  if (std::fread(riff, 1, 12, file) != 12 || std::memcmp(riff, "RIFF", 4) ||
      std::memcmp(riff + 8, "WAVE", 4)) {
    *error = "Format not recognised.";
    return false;
  }
  bool haveFormat = false;
  // The loop ends only by returning: at a data chunk that follows a format chunk, or on a failure.
  // Other chunks are skipped.
  for (;;) {
    uint8_t chunk[8];
    if (std::fread(chunk, 1, 8, file) != 8) {
      *error = haveFormat ? "Error in WAV file. No 'data' chunk marker."
                          : "Error in WAV file. No 'fmt ' chunk marker.";
      return false;
    }
    uint32_t size = Get32(chunk + 4);
    if (!std::memcmp(chunk, "fmt ", 4)) {
      std::vector<uint8_t> fmt(size);
      if (size < 16 || std::fread(fmt.data(), 1, size, file) != size) {
        *error = "Error in WAV file. No 'data' chunk marker.";
        return false;
      }
      uint32_t tag = Get16(&fmt[0]);
      // The sub-format starts at offset 24, so the chunk needs 26 bytes before its two bytes can
      // be read.
      if (tag == 0xFFFE && size >= 26) tag = Get16(&fmt[24]);  // the extensible format's sub-format
      int bits = int(Get16(&fmt[14]));
      r->channels = int(Get16(&fmt[2]));
      info->channels = r->channels;
      info->rate = int(Get32(&fmt[4]));
      r->isFloat = tag == 3;
      // Rounded up to whole bytes: 12-bit samples take (12 + 7) / 8 = 2 bytes.
      r->bytesPerSample = (bits + 7) / 8;
      bool pcm = tag == 1 && r->bytesPerSample >= 1 && r->bytesPerSample <= 4;
      bool ieee = tag == 3 && (bits == 32 || bits == 64);
      if (!pcm && !ieee) {
        *error = "Error in WAV/W64/RF64 file. Malformed 'fmt ' chunk.";
        return false;
      }
      if (r->channels == 0) {
        *error = "Channel count is zero.";
        return false;
      }
      if (info->rate == 0) {
        *error = "Internal error : SF_INFO struct incomplete.";
        return false;
      }
      // Chunks start at even offsets and the padding byte is not counted in size, so an odd-sized
      // chunk needs one more byte skipped.
      if (size & 1) std::fseek(file, 1, SEEK_CUR);
      haveFormat = true;
    } else if (!std::memcmp(chunk, "data", 4) && haveFormat) {
      // The distance to the end of the file is measured by seeking there; the position must be
      // restored, because the samples are read from it.
      long at = std::ftell(file);
      std::fseek(file, 0, SEEK_END);
      long end = std::ftell(file);
      std::fseek(file, at, SEEK_SET);
      // A data size past the end of the file (a recording cut short) counts what is there.
      int64_t bytes = std::min<int64_t>(size, end - at);
      int64_t frameBytes = int64_t(r->bytesPerSample) * std::max(r->channels, 1);
      // The division drops an incomplete last frame: 1003 bytes of 16-bit stereo give 250 frames.
      info->frames = bytes / frameBytes;
      r->framesLeft = info->frames;
      return true;
    } else if (std::fseek(file, long(size + (size & 1)), SEEK_CUR) != 0) {
      *error = "Error in WAV file. No 'data' chunk marker.";
      return false;
    }
  }
}

// One sample as libsndfile's conversions give it: integers scaled by the
// power of two of their width, floats as they are.
double SampleDouble(const WavReader* r, const uint8_t* p) {
  switch (r->bytesPerSample) {
    // 8-bit samples are unsigned with silence at 128: 0 gives -1.0 and 255 gives 127/128.
    case 1: return (int(p[0]) - 128) / 128.0;
    case 2: return int16_t(Get16(p)) / 32768.0;
    // The three bytes go into the upper part of a 32-bit word so that their sign bit becomes the
    // word's, and the 32-bit divisor then fits.
    case 3: return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) / 2147483648.0;
    case 4:
      if (r->isFloat) {
        float f;
        uint32_t v = Get32(p);
        std::memcpy(&f, &v, 4);
        return f;
      }
      return int32_t(Get32(p)) / 2147483648.0;
    // Eight bytes per sample, which ReadFormat accepts for floats only.
    default: {
      uint64_t v = uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32;
      double d;
      std::memcpy(&d, &v, 8);
      return d;
    }
  }
}

int16_t SampleShort(const WavReader* r, const uint8_t* p) {
  switch (r->bytesPerSample) {
    case 1: return int16_t((int(p[0]) - 128) * 256);
    case 2: return int16_t(Get16(p));
    // Keeps the upper two of the three bytes without rounding: 0x123456 gives 0x1234.
    case 3: return int16_t(Get16(p + 1));
    default:
      // Four-byte integers keep their upper half. Floats are clamped before rounding, so 0.6 gives
      // 1 and 40000.0 gives 32767.
      if (!r->isFloat) return int16_t(Get16(p + 2));
      // libsndfile does not scale floats read as integers.
      return int16_t(std::lrint(std::fmax(-32768.0, std::fmin(32767.0, SampleDouble(r, p)))));
  }
}

// Returns the number of whole frames read, which is 0 once framesLeft is used up. The output is
// interleaved and needs room for count times channels samples.
template <typename T, typename Convert>
size_t ReadFrames(WavReader* r, T* frames, size_t count, Convert convert) {
  size_t want = size_t(std::min<int64_t>(int64_t(count), r->framesLeft));
  size_t frameBytes = size_t(r->bytesPerSample) * size_t(r->channels);
  if (frameBytes == 0) return 0;
  std::vector<uint8_t> bytes(want * frameBytes);
  size_t got = std::fread(bytes.data(), 1, bytes.size(), r->file) / frameBytes;
  for (size_t i = 0; i < got * size_t(r->channels); ++i)
    frames[i] = convert(r, &bytes[i * size_t(r->bytesPerSample)]);
  r->framesLeft -= int64_t(got);
  return got;
}

}  // namespace

WavReader* OpenWav(const std::string& path, WavInfo* info, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = SystemError();
    return nullptr;
  }
  auto* r = new WavReader{file, false, 2, 1, 0};
  *info = WavInfo{0, 0, 0};
  if (!ReadFormat(file, r, info, error)) {
    // Closes the file and frees the reader, so a refused file leaves nothing open.
    CloseWav(r);
    return nullptr;
  }
  return r;
}

size_t ReadWavShorts(WavReader* r, int16_t* frames, size_t count) {
  return ReadFrames(r, frames, count, SampleShort);
}

size_t ReadWavDoubles(WavReader* r, double* frames, size_t count) {
  return ReadFrames(r, frames, count, SampleDouble);
}

// Only the stream's error flag counts; reaching the end of the data gives an empty string.
std::string WavReadError(WavReader* r) { return std::ferror(r->file) ? SystemError() : std::string(); }

void CloseWav(WavReader* r) {
  std::fclose(r->file);
  delete r;
}
