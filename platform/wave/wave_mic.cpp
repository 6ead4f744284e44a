#include "platform/wave/wave_mic.h"

#include <algorithm>
#include <cmath>

#include "platform/wave/wav_file.h"
#include "platform/wave/wave_backend.h"

// The file is decoded in pieces, so memory follows the data it really holds
// and never what its header claims.
constexpr size_t kChunkFrames = 4096;
constexpr size_t kMaxMicSamples = size_t(kMaxMicSeconds) * kWaveRate;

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

static bool ReadOpened(WavReader* file, const WavInfo& info, std::vector<int16_t>* samples,
                       std::string* error) {
  if (info.frames <= 0) {
    *error = "it holds no samples";
    return false;
  }
  const std::string tooLong = "it is longer than " + std::to_string(kMaxMicSeconds) + " seconds";
  if (info.frames > int64_t(info.rate) * kMaxMicSeconds) {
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
      for (int c = 0; c < info.channels; ++c) sum += Clamped(chunk[size_t(f) * size_t(info.channels) + size_t(c)]);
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
  if (decoded < info.frames) {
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

bool ReadMicFile(const std::string& path, std::vector<int16_t>* samples, std::string* error) {
  WavInfo info{};
  std::string reason;
  WavReader* file = OpenWav(path, &info, &reason);
  if (!file) {
    *error = "cannot read mic file " + path + ": " + reason;
    return false;
  }
  bool ok = info.channels > 0 && info.rate > 0 && ReadOpened(file, info, samples, &reason);
  CloseWav(file);
  if (!ok) {
    samples->clear();
    *error = "cannot use mic file " + path + ": " + (reason.empty() ? "bad format" : reason);
  }
  return ok;
}
