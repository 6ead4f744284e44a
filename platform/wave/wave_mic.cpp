// Reading the --mic file: decoded piece by piece, channels averaged and
// resampled linearly to the device rate, and refused whole when it holds
// less than its header claims.
#include "platform/wave/wave_mic.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/core/output_file.h"
#include "platform/wave/wav_file.h"
#include "platform/wave/wave_backend.h"

// The file is decoded in pieces, so memory follows the data it really holds
// and never what its header claims.
constexpr size_t kChunkFrames = 4096;
constexpr size_t kMaxMicSamples = size_t(kMaxMicSeconds) * kWaveRate;
// The most input decoded: 600 s of stereo at the top rate, a few seconds of
// work; past a few million samples the start says why it takes a moment.
constexpr int64_t kMaxMicInputSamples = int64_t(kMaxMicSeconds) * kMaxMicRate * 2;
constexpr int64_t kNoticeInputSamples = int64_t(1) << 24;

// Linear interpolation to kWaveRate, fed piece by piece: output sample i lies
// at input position i * rate / kWaveRate, between inputs j and j + 1 (the last
// input repeats past the end).
struct Resampler {
  int rate;
  std::vector<double> window;  // input from index base on
  uint64_t base = 0;
  uint64_t next = 0;  // the next output sample
  std::vector<int16_t>* out;

  double At(uint64_t i) const { return double(i) * rate / kWaveRate; }

  void Emit(double a, double b, double frac) {
    double v = (a * (1 - frac) + b * frac) * 32768.0;
    out->push_back(int16_t(std::clamp(std::lround(v), -32768L, 32767L)));
    ++next;
  }

  // Every output whose two inputs have arrived; false past the length limit.
  bool Feed() {
    uint64_t have = base + window.size();
    for (;;) {
      double at = At(next);
      uint64_t j = uint64_t(at);
      if (j + 1 >= have) break;
      if (out->size() >= kMaxMicSamples) return false;
      Emit(window[j - base], window[j + 1 - base], at - double(j));
    }
    uint64_t keep = std::min<uint64_t>(uint64_t(At(next)), have) - base;
    window.erase(window.begin(), window.begin() + std::ptrdiff_t(keep));
    base += keep;
    return true;
  }

  // The outputs up to the length that all the input gives.
  bool Finish() {
    uint64_t total = base + window.size();
    if (total == 0) return true;
    size_t count = size_t(double(total) * kWaveRate / rate);
    if (count > kMaxMicSamples) return false;
    while (next < count) {
      double at = At(next);
      uint64_t j = std::min<uint64_t>(uint64_t(at), total - 1), k = std::min(j + 1, total - 1);
      Emit(window[j - base], window[k - base], at - double(j));
    }
    out->resize(std::min(out->size(), count));
    return true;
  }
};

// Beyond full scale is full scale of the same sign; NaN is silence.
static double Clamped(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -1.0, 1.0); }

// A stream whose length its header does not give (a FLAC written to a pipe).
constexpr int64_t kUnknownFrames = INT64_MAX;

static bool ReadOpened(WavReader* file, const WavInfo& info, std::vector<int16_t>* samples,
                       std::string* error) {
  bool known = info.frames != kUnknownFrames;
  if (info.frames <= 0) {
    *error = "it holds no samples";
    return false;
  }
  const std::string tooLong = "it is longer than " + std::to_string(kMaxMicSeconds) + " seconds";
  if (known && info.frames > int64_t(info.rate) * kMaxMicSeconds) {
    *error = tooLong;
    return false;
  }
  samples->clear();
  Resampler resampler{info.rate, {}, 0, 0, samples};
  std::vector<double> chunk(kChunkFrames * size_t(info.channels));
  int64_t decoded = 0;
  for (size_t got; (got = ReadWavDoubles(file, chunk.data(), kChunkFrames)) > 0;) {
    decoded += int64_t(got);
    for (size_t f = 0; f < got; ++f) {  // the channels averaged
      double sum = 0;
      for (int c = 0; c < info.channels; ++c)
        sum += Clamped(chunk[size_t(f) * size_t(info.channels) + size_t(c)]);
      resampler.window.push_back(sum / info.channels);
    }
    if (decoded > info.frames || !resampler.Feed()) {
      *error = tooLong;
      return false;
    }
  }
  std::string damage = WavReadError(file);
  if (!damage.empty()) {
    *error = "its sound data is damaged (" + damage + ")";
    return false;
  }
  if (known && decoded < info.frames) {
    *error = "it holds " + std::to_string(decoded) + " of the " + std::to_string(info.frames) +
             " frames its header claims";
    return false;
  }
  if (!resampler.Finish()) {
    *error = tooLong;
    return false;
  }
  // Too short to give one sample at our rate: an empty source would make the
  // input fall back to the capture device instead of the file.
  if (samples->empty()) *error = "it holds no samples";
  return !samples->empty();
}

namespace {

uint32_t Le(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// A streamed WAV (written to a pipe) claims about the most a header can.
constexpr uint32_t kStreamedDataBytes = 0x7FFFF000;

// What a WAV header says that neither reader states plainly: a rate of 0,
// and data cut short (both readers would take what is there silently), in
// the words used for every format. True when nothing is wrong or the file
// is no WAV.
bool CheckWavHeader(std::FILE* file, std::string* reason) {
  uint8_t riff[12];
  if (std::fread(riff, 1, 12, file) != 12 || std::memcmp(riff, "RIFF", 4) || std::memcmp(riff + 8, "WAVE", 4))
    return true;
  uint32_t frameBytes = 0;
  for (uint8_t chunk[8]; std::fread(chunk, 1, 8, file) == 8;) {
    uint32_t size = Le(chunk + 4, 4);
    if (!std::memcmp(chunk, "fmt ", 4) && size >= 16) {
      uint8_t fmt[16];
      if (std::fread(fmt, 1, 16, file) != 16) return true;
      if (Le(fmt + 4, 4) == 0) {
        *reason = "its header gives a sample rate of 0";
        return false;
      }
      uint32_t channels = Le(fmt + 2, 2), bits = Le(fmt + 14, 2);
      frameBytes = channels * ((bits + 7) / 8);
      size -= 16;
    } else if (!std::memcmp(chunk, "data", 4)) {
      if (size >= kStreamedDataBytes) return true;
      long at = std::ftell(file);
      if (frameBytes == 0 || std::fseek(file, 0, SEEK_END) != 0) return true;
      int64_t holds = std::max<int64_t>(0, std::ftell(file) - at);
      if (int64_t(size) <= holds) return true;
      *reason = "it holds " + std::to_string(holds / frameBytes) + " of the " +
                std::to_string(size / frameBytes) + " frames its header claims";
      return false;
    }
    if (std::fseek(file, long(size + (size & 1)), SEEK_CUR) != 0) return true;
  }
  return true;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A WAV header that lies, refused before decoding.
bool CheckFile(const std::string& path, std::string* reason) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return true;  // the reader says why
  bool ok = CheckWavHeader(file, reason);
  std::fclose(file);
  return ok;
}

// Sound that would take long to decode or cannot be meant as a microphone's.
bool CheckSize(const WavInfo& info, std::string* reason) {
  if (info.rate > int(kMaxMicRate)) {
    *reason = "its sample rate, " + std::to_string(info.rate) + " Hz, is above the " +
              std::to_string(kMaxMicRate) + " Hz the Microphone takes";
    return false;
  }
  int64_t samples = info.frames == kUnknownFrames ? 0 : info.frames * info.channels;
  if (samples > kMaxMicInputSamples) {
    *reason = "it holds " + std::to_string(samples) + " samples, more than the " +
              std::to_string(kMaxMicInputSamples) + " (" + std::to_string(kMaxMicSeconds) +
              " seconds of stereo at " + std::to_string(kMaxMicRate) + " Hz) the Microphone reads";
    return false;
  }
  return true;
}

}  // namespace

bool ReadMicFile(const std::string& path, std::vector<int16_t>* samples, std::string* error) {
  WavInfo info{};
  std::string reason;
  if (IsFolder(path)) reason = std::strerror(EISDIR);
  if (reason.empty() && !CheckFile(path, &reason)) {
    *error = "cannot use mic file " + path + ": " + reason;
    return false;
  }
  WavReader* file = reason.empty() ? OpenWav(path, &info, &reason) : nullptr;
  if (!file) {
    *error = "cannot read mic file " + path + ": " + reason;
    return false;
  }
  bool ok = info.channels > 0 && info.rate > 0 && CheckSize(info, &reason);
  if (ok && info.frames != kUnknownFrames && info.frames * info.channels > kNoticeInputSamples)
    std::fprintf(stderr, "zelvatro: reading mic file %s (%lld seconds at %d Hz)\n",
                 EscapedForMessage(path).c_str(), static_cast<long long>(info.frames / info.rate), info.rate);
  ok = ok && ReadOpened(file, info, samples, &reason);
  CloseWav(file);
  if (!ok) {
    samples->clear();
    *error = "cannot use mic file " + path + ": " + (reason.empty() ? "bad format" : reason);
  }
  return ok;
}
