// Opening the devices, the output loop and its failures, Play and Stop, and
// the in-place refresh, heard through the virtual output device.
#include <unistd.h>

#include <filesystem>

#include "audio/automation.h"
#include "platform/core/clock.h"
#include "platform/wave/wav_file.h"
#include "platform/wave/wave_virtual.h"
#include "tests/audio/fixture.h"

namespace {

// Moves a virtual clock and compares what the output device played with the block that was put in.
// The usual path is to start a back end, with named faults where failure is the subject, open the
// devices, queue the loop, fill the buffers and restart the output. Clock times are absolute
// milliseconds, and expected sample counts are the time played * 22050 / 1000, rounded down.
constexpr uint64_t kPass = 5 * kSamplesPerBlock;  // 81920 samples
// 81920 samples last 3715.19 ms, so at 3716 ms the position is 81937, 17 samples into the second
// pass.
constexpr uint64_t kPassMs = 3716;                // the first millisecond past one pass

TEST_F(AudioEngine, OpenBuildsTwoPreparedRingsWithTheLoopFlagsOnTheOutput) {
  StartBackend({});
  ASSERT_EQ(Open(), 0);
  EXPECT_TRUE(g_outOpen && g_inOpen && g_audioOpen);
  EXPECT_EQ(GetOutputBufferBytes(), 32768u);
  EXPECT_EQ(g_inBytes, 32768u);
  EXPECT_EQ(g_outCount, 5);
  EXPECT_EQ(g_inCount, 5);
  for (const WaveFormat* f : {&g_outFormat, &g_inFormat}) {
    EXPECT_EQ(f->formatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f->channels, 1);
    EXPECT_EQ(f->samplesPerSec, 22050u);
    EXPECT_EQ(f->avgBytesPerSec, 44100u);
    EXPECT_EQ(f->blockAlign, 2);
    EXPECT_EQ(f->bitsPerSample, 16);
    EXPECT_EQ(f->cbSize, 0);
  }
  // The device repeats from the buffer with the begin flag to the one with the end flag, so the
  // flags sit on the ring's two ends and the pass count on the first header.
  const uint32_t loopFlags[5] = {WHDR_BEGINLOOP, 0, 0, 0, WHDR_ENDLOOP};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(g_outHeaders[i]->flags, WHDR_PREPARED | loopFlags[i]) << i;
    EXPECT_EQ(g_outHeaders[i]->loops, i == 0 ? kLoopPasses : 0u);
    EXPECT_EQ(g_outHeaders[i]->data, g_outData[i]);
    EXPECT_EQ(g_outHeaders[i]->bufferLength, 32768u);
    EXPECT_EQ(g_inHeaders[i]->flags, uint32_t(WHDR_PREPARED)) << i;
  }
  nlohmann::json state;
  AudioStateJson(state);
  // The output is already paused after opening, which lets the loop be queued without sounding.
  EXPECT_EQ(state["audio"], (nlohmann::json{{"outputOpen", true},
                                            {"outputPaused", true},
                                            {"outputPosition", 0},
                                            {"outputLost", false},
                                            {"inputRecording", false},
                                            {"outCount", 5},
                                            {"inCount", 5}}));
}

// A fault string and the results it should bring. The last three fields are compared only when
// Open is expected to return 0; for a failed open they are placeholders.
struct FailureCase {
  const char* faults;
  int openResult;
  int loopResult;
  int outCount;
  int queued;
};

TEST_F(AudioEngine, DeviceAndRingFailures) {
  // Fault numbers count from 0. With write-fails=2 buffers 0 and 1 are queued and the third write
  // fails: the ring count drops to 4, yet the loop still succeeds with 2 queued. A failed
  // preparation shortens the ring instead, and is an error of Open only when no buffer is left.
  // The loop fails when nothing could be queued.
  const FailureCase cases[] = {
      {"no-output-device", 1, 1, 0, 0}, {"no-format", 1, 1, 0, 0},
      {"open-fails", 1, 1, 0, 0},       {"in-open-fails", 1, 1, 0, 0},
      {"prepare-fails=0", 1, 1, 0, 0},  {"write-fails=2", 0, 0, 4, 2},
      {"prepare-fails=1", 0, 0, 1, 1},  {"prepare-fails=1,write-fails=0", 0, 1, 0, 0},
  };
  for (const FailureCase& c : cases) {
    StartBackend({"", "", "", c.faults});
    EXPECT_EQ(Open(), c.openResult) << c.faults;
    if (c.openResult == 0) {
      EXPECT_EQ(StartPlaybackLoop(), c.loopResult) << c.faults;
      EXPECT_EQ(g_outCount, c.outCount) << c.faults;
      EXPECT_EQ(QueuedOutputBuffers(), c.queued) << c.faults;
    }
    // Runs after failed opens too, so both calls must cope with devices that never opened.
    ResetOutput();
    CloseAudio();
    EXPECT_FALSE(g_outOpen || g_inOpen) << c.faults;
    StopWaveBackend();
  }
}

TEST_F(AudioEngine, OneBufferRingCarriesBothFlagsAndLoopsOneBlock) {
  StartBackend({"", "", "", "prepare-fails=1"});
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(g_outCount, 1);
  // The one buffer is both first and last of its ring, so it needs both loop flags.
  EXPECT_EQ(g_outHeaders[0]->flags, WHDR_PREPARED | WHDR_BEGINLOOP | WHDR_ENDLOOP);
  EXPECT_EQ(g_outHeaders[1], nullptr);
  std::vector<int16_t> block = Ramp(kSamplesPerBlock, 0);
  StartPlaying(block);
  // 22050 samples run 5666 past the 16384 of the block, so the join between two passes is among
  // them.
  AdvanceClockTo(1000);
  ASSERT_EQ(played_.size(), 22050u);
  EXPECT_EQ(played_[kSamplesPerBlock - 1], block.back());
  EXPECT_EQ(played_[kSamplesPerBlock], block[0]);
}

TEST_F(AudioEngine, OpenAudioTwiceClosesAndRebuildsBothRings) {
  StartBackend({});
  ASSERT_EQ(Open(), 0);
  StartPlaying(Ramp(kSamplesPerBlock, 0));
  AdvanceClockTo(500);
  // Opened again while playing: the new ring has five buffers, but none is queued until
  // StartPlaybackLoop runs.
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(g_outCount, 5);
  EXPECT_EQ(g_inCount, 5);
  EXPECT_EQ(QueuedOutputBuffers(), 0);
  EXPECT_EQ(Position(), 0u);
  ASSERT_EQ(StartPlaybackLoop(), 0);
  EXPECT_EQ(QueuedOutputBuffers(), 5);
}

TEST_F(AudioEngine, OnePassIsFiveBlocksAndTheFirstPlayStartsAtBufferZero) {
  StartBackend({});
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(StartPlaybackLoop(), 0);
  AdvanceClockTo(2000);  // paused since the open: nothing sounds before Play
  EXPECT_EQ(Position(), 0u);
  // Values run from -8192 to 8191 without repeating, so a start at the wrong offset would show.
  std::vector<int16_t> block = Ramp(kSamplesPerBlock, -8192);
  FillPlaybackBuffers(block.data());
  RestartOutput();
  AdvanceClockTo(2000 + kPassMs);
  ASSERT_GT(played_.size(), kPass);
  // The bound includes sample 81920, the first of the second pass, to check that the loop returns
  // to the block's start. The size check above keeps that index valid.
  for (uint64_t i = 0; i <= kPass; ++i) ASSERT_EQ(played_[i], block[i % kSamplesPerBlock]) << "sample " << i;
  // The 2000 ms spent paused do not count towards the position.
  EXPECT_EQ(Position(), kPassMs * 22050 / 1000);
}

TEST_F(AudioEngine, AfterAMillionPassesTheBuffersComeBackAndTheOutputFallsSilent) {
  StartBackend({});
  SetVirtualOutputTap(nullptr, nullptr);  // 43 days of samples are only counted
  ASSERT_EQ(Open(), 0);
  StartPlaying(Ramp(kSamplesPerBlock, 0));
  const uint64_t end = kPass * kLoopPasses;
  // One second before the end the buffers are still queued; one second after it they are back, and
  // the position has stopped exactly at the last sample.
  AdvanceClockTo(end * 1000 / 22050 - 1000);
  EXPECT_EQ(QueuedOutputBuffers(), 5);
  AdvanceClockTo(end * 1000 / 22050 + 1000);
  EXPECT_EQ(Position(), end);
  EXPECT_EQ(QueuedOutputBuffers(), 0);
  for (WaveHeader* header : g_outHeaders) EXPECT_TRUE(header->flags & WHDR_DONE);
}

TEST_F(AudioEngine, StopAndPlayKeepThePositionAndRefreshRewritesInPlace) {
  StartBackend({});
  ASSERT_EQ(Open(), 0);
  // The two ramps differ by 20000 at every index, so a single sample tells which block was
  // playing.
  std::vector<int16_t> first = Ramp(kSamplesPerBlock, 0), second = Ramp(kSamplesPerBlock, 20000);
  StartPlaying(first);
  AdvanceClockTo(1000);
  PauseOutput();
  // Eight seconds pass while paused, and the position must stay at 22050.
  AdvanceClockTo(9000);
  EXPECT_EQ(Position(), 22050u);
  FillPlaybackBuffers(second.data());  // Play re-evaluates before restarting
  RestartOutput();
  AdvanceClockTo(9100);
  ASSERT_EQ(played_.size(), 22050u + 2205);
  EXPECT_EQ(played_[22049], first[22049 % kSamplesPerBlock]);
  // Playback resumes inside the block: 22050 % 16384 is 5666, where the second block holds 25666,
  // rather than at its start.
  EXPECT_EQ(played_[22050], second[22050 % kSamplesPerBlock]);

  // The queued buffers are overwritten without a pause or a new queueing, so the change is heard
  // from the next sample, 24255.
  FillPlaybackBuffers(first.data());  // an evaluation while playing
  AdvanceClockTo(9200);
  EXPECT_EQ(played_[24255], first[24255 % kSamplesPerBlock]);
  EXPECT_EQ(QueuedOutputBuffers(), 5);
  EXPECT_EQ(Position(), 22050u + 2 * 2205);
}

TEST_F(AudioEngine, RecordingHoldsThePlayedBlockSampleForSample) {
  // The process id keeps test processes running side by side from sharing a file.
  std::string path =
      (std::filesystem::temp_directory_path() / ("zv_audio_" + std::to_string(getpid()) + ".wav")).string();
  StartBackend({"", path, "", ""});
  ASSERT_EQ(Open(), 0);
  std::vector<int16_t> block(kSamplesPerBlock);
  // 7919 is odd, so no value repeats within the block: index 0 gives -32768, index 1 gives -24849.
  // The subtraction wraps in size_t, and the cast to int16_t brings back the signed value.
  for (size_t i = 0; i < block.size(); ++i) block[i] = int16_t((i * 7919) % 65536 - 32768);
  StartPlaying(block);
  AdvanceClockTo(kPassMs);
  PauseOutput();
  // Read before the back end stops; the file is opened only after the stop, once the recording is
  // finished.
  uint64_t played = Position();
  StopWaveBackend();

  WavInfo info{};
  std::string error;
  WavReader* file = OpenWav(path, &info, &error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_EQ(info.rate, 22050);
  EXPECT_EQ(info.channels, 1);
  // Fatal on a mismatch, because the frame count sizes the buffer and bounds the comparison below.
  ASSERT_EQ(uint64_t(info.frames), played);
  std::vector<int16_t> recorded(size_t(info.frames));
  ReadWavShorts(file, recorded.data(), recorded.size());
  CloseWav(file);
  for (size_t i = 0; i < recorded.size(); ++i)
    ASSERT_EQ(recorded[i], block[i % kSamplesPerBlock]) << "sample " << i;
  std::filesystem::remove(path);
}

}  // namespace
