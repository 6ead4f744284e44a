// The WAV writer of every build and the --record file around it: the bytes
// libsndfile writes, a header that counts what is in the file after every
// piece (what a killed run leaves), a streamed header on a pipe, the size
// limit of the format, and the temporary that only becomes the file at the end.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/wave/wav_file.h"
#include "platform/wave/wave_record.h"
#include "tests/platform/wave_test_files.h"

namespace {

std::string Bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

uint32_t Le32(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
         uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

std::vector<int16_t> Ramp(size_t count) {
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) samples[i] = int16_t(int(i * 13) - 32768);
  return samples;
}

// The files beside path other than path itself.
std::vector<std::string> Beside(const std::string& path) {
  std::vector<std::string> names;
  std::string stem = std::filesystem::path(path).filename().string() + ".";
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
    if (entry.path().filename().string().rfind(stem, 0) == 0) names.push_back(entry.path().string());
  return names;
}

TEST(WavWriter, WritesWhatLibsndfileWritesAndCountsEveryPieceInTheHeader) {
  std::string mine = WaveTempPath("mine.wav"), theirs = WaveTempPath("theirs.wav");
  // Past one piece, so a piece is written while the rest waits.
  std::vector<int16_t> samples = Ramp(kWavPieceBytes / 2 + 20000);
  int fd = open(mine.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  std::string error;
  WavWriter* w = CreateWav(fd, true, &error);
  ASSERT_NE(w, nullptr) << error;
  EXPECT_EQ(Bytes(mine).size(), 44u);  // a valid, empty file from the start
  for (size_t at = 0; at < samples.size(); at += 1234)
    ASSERT_TRUE(WriteWav(w, samples.data() + at, std::min<size_t>(1234, samples.size() - at), &error))
        << error;
  // Killed now: the file is a valid WAV of the pieces written.
  int rate = 0;
  std::vector<int16_t> soFar = ReadWav(mine, &rate);
  EXPECT_EQ(soFar, std::vector<int16_t>(samples.begin(), samples.begin() + kWavPieceBytes / 2));
  ASSERT_TRUE(FinishWav(w, &error)) << error;
  FreeWav(w);
  close(fd);
  SF_INFO info{0, 22050, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0, 0};
  SNDFILE* s = sf_open(theirs.c_str(), SFM_WRITE, &info);
  ASSERT_NE(s, nullptr);
  sf_write_short(s, samples.data(), sf_count_t(samples.size()));
  sf_close(s);
  EXPECT_EQ(Bytes(mine), Bytes(theirs));
  std::remove(mine.c_str());
  std::remove(theirs.c_str());
}

// Nothing can go back to the header of a pipe: it claims the most a WAV holds.
TEST(WavWriter, StreamsToAPipeWithTheLargestHeader) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string error;
  WavWriter* w = CreateWav(fds[1], false, &error);
  ASSERT_NE(w, nullptr) << error;
  std::vector<int16_t> samples = Ramp(100);
  ASSERT_TRUE(WriteWav(w, samples.data(), samples.size(), &error));
  ASSERT_TRUE(FinishWav(w, &error)) << error;
  FreeWav(w);
  close(fds[1]);
  std::string bytes(400, '\0');
  bytes.resize(size_t(read(fds[0], &bytes[0], bytes.size())));
  close(fds[0]);
  ASSERT_EQ(bytes.size(), 44u + 200u);
  EXPECT_EQ(Le32(bytes, 40), uint32_t(kMaxWavDataBytes));
  EXPECT_EQ(Le32(bytes, 4), uint32_t(kMaxWavDataBytes + 36));
}

// The header's sizes are 32 bits: the recording stops at the most they can
// state, says so once, and the file holds exactly that much (checked with a
// small limit instead of 4 GiB).
TEST(WaveRecording, StopsAtTheMostAWavHoldsWithAMessage) {
  static_assert(kMaxWavDataBytes + 36 <= 0xFFFFFFFFu && kMaxWavDataBytes % 2 == 0, "the header wraps");
  std::string path = WaveTempPath("full.wav");
  SetWavDataLimit(1000);
  std::string error;
  ASSERT_TRUE(OpenWaveRecording(path, false, &error)) << error;
  SetWavDataLimit(kMaxWavDataBytes);
  std::vector<int16_t> samples = Ramp(300);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) RecordPlayedSamples(samples.data(), samples.size());
  CloseWaveRecording();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("the recording " + path + " is full: a WAV file holds at most 27:03:11 of sound"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("is full:"), err.rfind("is full:")) << "said once: " << err;
  EXPECT_TRUE(WaveRecordingFailed());
  std::string bytes = Bytes(path);
  ASSERT_EQ(bytes.size(), 44u + 1000u);
  EXPECT_EQ(Le32(bytes, 40), 1000u);
  EXPECT_EQ(Le32(bytes, 4), 1036u);
  std::remove(path.c_str());
}

// While it records, the name is untouched and a temporary beside it grows;
// the end puts it under the name, a discarded run removes it. Six MiB, so
// the disk is started on it by its own thread while it is written, and the
// second recording starts that thread again.
TEST(WaveRecording, OnlyTheEndPutsTheFileUnderItsName) {
  for (bool discard : {false, true, false}) {
    std::string path = WaveTempPath("temp.wav");
    std::ofstream(path) << "precious";
    std::string error;
    ASSERT_TRUE(OpenWaveRecording(path, false, &error)) << error;
    std::vector<int16_t> samples = Ramp(size_t(3) << 20);
    RecordPlayedSamples(samples.data(), samples.size());
    EXPECT_EQ(Bytes(path), "precious");
    std::vector<std::string> beside = Beside(path);
    ASSERT_EQ(beside.size(), 1u);
    EXPECT_EQ(beside[0].size(), path.size() + 12) << beside[0];  // NAME.XXXXXX.part
    EXPECT_EQ(beside[0].substr(beside[0].size() - 5), ".part");
    if (discard) DiscardWaveRecording();
    CloseWaveRecording();
    EXPECT_FALSE(WaveRecordingFailed());
    EXPECT_TRUE(Beside(path).empty());
    int rate = 0;
    if (discard)
      EXPECT_EQ(Bytes(path), "precious");
    else
      EXPECT_EQ(ReadWav(path, &rate), samples);
    std::remove(path.c_str());
  }
}

}  // namespace
