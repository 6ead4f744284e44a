// Temporary WAV files for the wave tests.
#pragma once
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

// Makes WAV files with libsndfile under the temporary directory and reads mono ones back whole.
// The process id in the name keeps test processes running at once apart, and the caller removes
// the files.
inline std::string WaveTempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("zv_wave_" + std::to_string(getpid()) + "_" + name))
      .string();
}

inline std::string WriteWav(const std::string& name, int rate, int channels,
                            const std::vector<int16_t>& frames) {
  std::string path = WaveTempPath(name);
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  EXPECT_NE(file, nullptr);
  // Counts single values, not frames: stereo data is interleaved, and 400 values make 200 frames.
  sf_write_short(file, frames.data(), sf_count_t(frames.size()));
  sf_close(file);
  return path;
}

inline std::vector<int16_t> ReadWav(const std::string& path, int* rate) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  EXPECT_NE(file, nullptr);
  if (!file) return {};
  EXPECT_EQ(info.channels, 1);
  *rate = info.samplerate;
  // One value per frame, which is why the file has to be mono.
  std::vector<int16_t> samples(size_t(info.frames));
  sf_readf_short(file, samples.data(), info.frames);
  sf_close(file);
  return samples;
}
