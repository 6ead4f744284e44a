// The --mic reader and the start-up checks of the wave options.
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
  EXPECT_FALSE(StartWaveBackend(&kVirtualWave,
                                WaveOptions{"", "/nonexistent-dir/rec.wav", "", ""}, &error));
  EXPECT_NE(error.find("/nonexistent-dir/rec.wav"), std::string::npos);
  std::filesystem::remove(empty);
  std::filesystem::remove(tiny);
}

}  // namespace
