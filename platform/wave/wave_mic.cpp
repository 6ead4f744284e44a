#include "platform/wave/wave_mic.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

#include "platform/wave/wave_backend.h"

// Averages the channels of each frame.
static std::vector<double> MixToMono(const std::vector<double>& frames, int channels) {
  std::vector<double> mono(frames.size() / size_t(channels));
  for (size_t i = 0; i < mono.size(); ++i) {
    double sum = 0;
    for (int c = 0; c < channels; ++c) sum += frames[i * size_t(channels) + size_t(c)];
    mono[i] = sum / channels;
  }
  return mono;
}

// Linear interpolation to kWaveRate; the input is normalised to +-1.
static void Resample(const std::vector<double>& in, int rate, std::vector<int16_t>* out) {
  size_t count = size_t(double(in.size()) * kWaveRate / rate);
  out->resize(count);
  for (size_t i = 0; i < count; ++i) {
    double at = double(i) * rate / kWaveRate;
    size_t j = std::min(size_t(at), in.size() - 1);
    size_t k = std::min(j + 1, in.size() - 1);
    double frac = at - double(j);
    double v = (in[j] * (1 - frac) + in[k] * frac) * 32768.0;
    (*out)[i] = int16_t(std::clamp(std::lround(v), -32768L, 32767L));
  }
}

static bool ReadOpened(SNDFILE* file, const SF_INFO& info, std::vector<int16_t>* samples,
                       std::string* error) {
  if (info.frames <= 0) {
    *error = "it holds no samples";
    return false;
  }
  if (info.frames > sf_count_t(info.samplerate) * kMaxMicSeconds) {
    *error = "it is longer than " + std::to_string(kMaxMicSeconds) + " seconds";
    return false;
  }
  if (info.samplerate == int(kWaveRate) && info.channels == 1) {
    samples->resize(size_t(info.frames));
    samples->resize(size_t(sf_readf_short(file, samples->data(), info.frames)));
    return true;
  }
  std::vector<double> frames(size_t(info.frames) * size_t(info.channels));
  sf_count_t got = sf_readf_double(file, frames.data(), info.frames);
  frames.resize(size_t(got) * size_t(info.channels));
  if (frames.empty()) {
    *error = "it holds no samples";
    return false;
  }
  Resample(MixToMono(frames, info.channels), info.samplerate, samples);
  // Too short to give one sample at our rate: an empty source would make the
  // input fall back to the capture device instead of the file.
  if (samples->empty()) *error = "it holds no samples";
  return !samples->empty();
}

bool ReadMicFile(const std::string& path, std::vector<int16_t>* samples, std::string* error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    *error = "cannot read mic file " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  std::string reason;
  bool ok = info.channels > 0 && info.samplerate > 0 && ReadOpened(file, info, samples, &reason);
  sf_close(file);
  if (!ok) *error = "cannot use mic file " + path + ": " + (reason.empty() ? "bad format" : reason);
  return ok;
}
