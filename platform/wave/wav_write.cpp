// The WAV writer of every build. The bytes are those libsndfile writes for
// the same samples (a 44-byte header, then little-endian data).
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/core/output_file.h"
#include "platform/wave/wav_file.h"
#include "platform/wave/wave_backend.h"

namespace {

constexpr size_t kHeaderBytes = 44;
uint64_t g_limit = kMaxWavDataBytes;

void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// A streamed file's header claims the most a header can.
void Header(uint8_t* h, uint64_t dataBytes, bool streamed) {
  uint32_t data = streamed ? uint32_t(kMaxWavDataBytes) : uint32_t(dataBytes);
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, 36 + data);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, 1);  // mono
  Put32(h + 24, kWaveRate);
  Put32(h + 28, kWaveRate * 2);
  Put16(h + 32, 2);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, data);
}

}  // namespace

struct WavWriter {
  const OutputFile* output;  // flushed ahead; nullptr: not a file of ours
  int fd;
  bool seekable;
  uint64_t limit;
  uint64_t dataBytes = 0;  // accepted: buffered or written
  uint64_t written = 0;    // in the file, as the header states
  std::vector<uint8_t> piece = std::vector<uint8_t>(kWavPieceBytes);
  size_t used = 0;  // of piece, not yet written
};

static bool WriteHeader(WavWriter* w, std::string* error) {
  uint8_t h[kHeaderBytes];
  Header(h, w->written, false);
  if (pwrite(w->fd, h, sizeof h, 0) == ssize_t(sizeof h)) return true;
  *error = std::strerror(errno);
  return false;
}

// The piece, then the header that counts it.
static bool WritePiece(WavWriter* w, std::string* error) {
  if (w->used == 0) return true;
  uint64_t before = kHeaderBytes + w->written;
  if (!WriteAllBytes(w->fd, w->piece.data(), w->used, error)) return false;
  w->written += w->used;
  w->used = 0;
  // The disk is started on the pieces before this one: leaving the newest
  // to the commit's flush measured faster.
  if (w->output) FlushOutputAhead(*w->output, before);
  return !w->seekable || WriteHeader(w, error);
}

WavWriter* CreateWav(int fd, bool seekable, std::string* error, const OutputFile* output) {
  auto* w = new WavWriter{output, fd, seekable, g_limit};
  uint8_t h[kHeaderBytes];
  Header(h, 0, !seekable);
  if (!WriteAllBytes(fd, h, sizeof h, error)) {
    delete w;
    return nullptr;
  }
  return w;
}

size_t WavRoom(const WavWriter* w) { return size_t((w->limit - w->dataBytes) / 2); }

bool WriteWav(WavWriter* w, const int16_t* samples, size_t count, std::string* error) {
  if (count > WavRoom(w)) {
    error->clear();
    return false;
  }
  w->dataBytes += uint64_t(count) * 2;
  while (count > 0) {
    size_t take = std::min(count, (kWavPieceBytes - w->used) / 2);
    uint8_t* out = w->piece.data() + w->used;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(out, samples, take * 2);  // already the file's byte order
#else
    for (size_t i = 0; i < take; ++i) {
      uint16_t v = uint16_t(samples[i]);
      out[2 * i] = uint8_t(v);
      out[2 * i + 1] = uint8_t(v >> 8);
    }
#endif
    w->used += take * 2;
    samples += take;
    count -= take;
    if (w->used == kWavPieceBytes && !WritePiece(w, error)) return false;
  }
  return true;
}

bool FinishWav(WavWriter* w, std::string* error) {
  if (w->used > 0) return WritePiece(w, error);
  return !w->seekable || WriteHeader(w, error);
}

void FreeWav(WavWriter* w) { delete w; }

void SetWavDataLimit(uint64_t bytes) { g_limit = bytes; }
