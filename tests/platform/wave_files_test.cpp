// The --mic reader and the start-up checks of the wave options.
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <utility>

#include "platform/wave/wave_backend.h"
#include "platform/wave/wave_mic.h"
#include "tests/platform/wave_test_files.h"
#include "platform/wave/wave_virtual.h"

namespace {

TEST(MicFile, ReadsMonoAt22050AsItIs) {
  std::vector<int16_t> ramp(300);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(int(i) * 100 - 15000);
  ramp[7] = -32768;
  std::string path = WriteWav("mono.wav", 22050, 1, ramp);
  std::vector<int16_t> samples;
  std::string error;
  ASSERT_TRUE(ReadMicFile(path, &samples, &error)) << error;
  EXPECT_EQ(samples, ramp);
  std::filesystem::remove(path);
}

TEST(MicFile, AveragesChannelsAndResamplesOtherRates) {
  std::vector<int16_t> frames;
  for (int i = 0; i < 200; ++i) frames.insert(frames.end(), {1000, 3000});
  std::string path = WriteWav("stereo.wav", 44100, 2, frames);
  std::vector<int16_t> samples;
  std::string error;
  ASSERT_TRUE(ReadMicFile(path, &samples, &error)) << error;
  EXPECT_EQ(samples, std::vector<int16_t>(100, 2000));
  std::filesystem::remove(path);
}

TEST(MicFile, RefusesMissingAndEmptyFilesNamingThem) {
  std::string empty = WriteWav("empty.wav", 22050, 1, {});
  std::string missing = WaveTempPath("missing.wav");
  // One frame at 44100 Hz is less than one sample at 22050 Hz.
  std::string tiny = WriteWav("tiny.wav", 44100, 1, {1000});
  for (const std::string& path : {empty, missing, tiny}) {
    std::vector<int16_t> samples;
    std::string error;
    EXPECT_FALSE(ReadMicFile(path, &samples, &error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(StartWaveBackend(&kVirtualWave, WaveOptions{missing, "", "", ""}, &error));
  EXPECT_NE(error.find(missing), std::string::npos);
  EXPECT_FALSE(StartWaveBackend(&kVirtualWave, WaveOptions{"", "/nonexistent-dir/rec.wav", "", ""}, &error));
  EXPECT_NE(error.find("/nonexistent-dir/rec.wav"), std::string::npos);
  std::filesystem::remove(empty);
  std::filesystem::remove(tiny);
}

// Float samples beyond full scale are full scale of their sign, not wrapped.
TEST(MicFile, FloatSamplesBeyondFullScaleClampWithTheirSign) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> in = {1.5f, -1.5f, inf, -inf, std::nanf(""), 0.5f, -0.25f, 1.0f};
  const std::vector<int16_t> want = {32767, -32768, 32767, -32768, 0, 16384, -8192, 32767};
  std::string path = WaveTempPath("float.wav");
  SF_INFO info{};
  info.samplerate = 22050;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  sf_write_float(file, in.data(), sf_count_t(in.size()));
  sf_close(file);
  std::vector<int16_t> samples;
  std::string error;
  ASSERT_TRUE(ReadMicFile(path, &samples, &error)) << error;
  EXPECT_EQ(samples, want);
  std::filesystem::remove(path);
}

// A FLAC file (its header counts the frames) whose frames are damaged, or
// whose header claims far more than it holds: refused with the reason, and
// memory follows the data, not the claim (8 channels at 655350 Hz for
// 599 s would be 25 GB).
TEST(MicFile, DamagedOrLyingFilesAreRefused) {
  std::vector<int16_t> tone(22050 * 8);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t((i * 2654435761u) >> 20);
  std::string good = WaveTempPath("tone.flac");
  SF_INFO info{};
  info.samplerate = 22050;
  info.channels = 8;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(good.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  sf_writef_short(file, tone.data(), sf_count_t(tone.size() / 8));
  sf_close(file);
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(bytes.size(), 20000u);

  std::string garbled = bytes;
  for (size_t i = bytes.size() / 3; i < bytes.size() * 2 / 3; ++i) garbled[i] = char(i * 7);
  // Stream info from byte 18: 20 bits rate, 3 bits channels - 1, 5 bits
  // bits - 1, 36 bits frame count.
  std::string lying = bytes.substr(0, 17000);
  uint64_t rate = 655350, frames = 599 * rate;
  uint64_t fields = (rate << 44) | (uint64_t(7) << 41) | (uint64_t(15) << 36) | frames;
  for (int i = 0; i < 8; ++i) lying[18 + size_t(i)] = char(fields >> (56 - 8 * i));
  for (const auto& [what, content] : {std::pair{"garbled", garbled}, {"lying", lying}}) {
    std::string path = WaveTempPath(std::string(what) + ".flac");
    std::ofstream(path, std::ios::binary) << content;
    std::vector<int16_t> samples;
    std::string error;
    EXPECT_FALSE(ReadMicFile(path, &samples, &error)) << what;
    EXPECT_NE(error.find(path), std::string::npos) << what << ": " << error;
    EXPECT_TRUE(samples.empty()) << what;
    std::filesystem::remove(path);
  }
  std::vector<int16_t> samples;
  std::string error;
  EXPECT_TRUE(ReadMicFile(good, &samples, &error)) << error;
  EXPECT_EQ(samples.size(), 22050u);
  std::filesystem::remove(good);
}

// A FLAC written to a pipe has no length in its header (total samples 0):
// it is read to its end, not refused as longer than the limit.
TEST(MicFile, AFlacOfUnknownLengthIsReadToItsEnd) {
  std::vector<int16_t> tone(22050);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t((i * 2654435761u) >> 18);
  std::string path = WaveTempPath("unknown.flac");
  SF_INFO info{};
  info.samplerate = 22050;
  info.channels = 1;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  sf_write_short(file, tone.data(), sf_count_t(tone.size()));
  sf_close(file);
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Stream info from byte 18: the low 36 of its 64 bits count the frames.
  bytes[21] = char(bytes[21] & 0xF0);
  for (int i = 22; i < 26; ++i) bytes[size_t(i)] = 0;
  std::ofstream(path, std::ios::binary) << bytes;
  std::vector<int16_t> samples;
  std::string error;
  ASSERT_TRUE(ReadMicFile(path, &samples, &error)) << error;
  EXPECT_EQ(samples, tone);
  std::filesystem::remove(path);
}

}  // namespace
