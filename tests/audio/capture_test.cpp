// Capture: complete buffers replace the Microphone's block, every returned
// buffer is queued again, and the ring index follows the device's order when
// a queueing stopped part-way or a Microphone comes back after a deletion.
#include "platform/core/automation.h"
#include "platform/core/clock.h"
#include "platform/core/frontend.h"
#include "platform/wave/wave.h"
#include "platform/wave/wave_virtual.h"
#include "platform/core/window.h"
#include "resources/ids.h"
#include "tests/audio/fixture.h"

namespace {

constexpr uint64_t kBlockMs = 744;  // the first millisecond with 16384 samples recorded

std::vector<int16_t> Slice(const std::vector<int16_t>& all, size_t from) {
  return std::vector<int16_t>(all.begin() + long(from), all.begin() + long(from + kSamplesPerBlock));
}

class Capture : public AudioEngine {
 protected:
  void Start(const char* faults = "") {
    StartBackend({"", "", "", faults});
    SetVirtualMicSamples(mic_);
    ASSERT_EQ(Open(), 0);
    g_micModule = kMicIndex;
  }
  int QueuedInputBuffers() {
    int queued = 0;
    for (WaveHeader* header : g_inHeaders) queued += WaveInHoldsBuffer(g_waveIn, header) ? 1 : 0;
    return queued;
  }
  std::vector<int16_t> mic_ = Ramp(4 * kSamplesPerBlock, 1);
};

TEST_F(Capture, CopiesOnlyCompleteBuffersAndRequeuesEveryReturnedOne) {
  Start();
  ASSERT_EQ(StartCapture(), 0);
  AdvanceClockTo(kBlockMs - 1);
  EXPECT_EQ(micBlock_, std::vector<int16_t>(kSamplesPerBlock));
  AdvanceClockTo(kBlockMs);
  EXPECT_EQ(micBlock_, Slice(mic_, 0));
  EXPECT_EQ(g_inIndex, 1);
  EXPECT_EQ(QueuedInputBuffers(), 5);

  AdvanceClockTo(kBlockMs + 100);
  g_micModule = -1;  // the Microphone is deleted
  ResetInput();
  PumpPendingMessages();
  g_micModule = kMicIndex;
  EXPECT_EQ(micBlock_, Slice(mic_, 0));  // the partial buffer was not copied
  EXPECT_EQ(QueuedInputBuffers(), 5);
  bool recording = true;
  WaveInGetStarted(g_waveIn, &recording);
  EXPECT_FALSE(recording);
}

TEST_F(Capture, MicrophoneAddedDeletedAndAddedAgainRecordsOn) {
  Start();
  ASSERT_EQ(StartCapture(), 0);
  AdvanceClockTo(kBlockMs);
  ASSERT_EQ(micBlock_, Slice(mic_, 0));
  AdvanceClockTo(800);
  g_micModule = -1;
  ResetInput();
  PumpPendingMessages();

  g_micModule = kMicIndex;
  ASSERT_EQ(StartCapture(), 0);
  EXPECT_EQ(g_inCount, 5);
  AdvanceClockTo(800 + kBlockMs);
  size_t resumedAt = 800 * 22050 / 1000;  // what the deleted one had taken is lost
  EXPECT_EQ(micBlock_, Slice(mic_, resumedAt));
  AdvanceClockTo(800 + 2 * kBlockMs);
  EXPECT_EQ(micBlock_, Slice(mic_, resumedAt + kSamplesPerBlock));
  EXPECT_TRUE(IsWindow(g_mainWindow));  // no failed re-queue closed it
}

TEST_F(Capture, QueueingStoppedPartWayStillCyclesTheQueuedBuffers) {
  Start("add-fails=2");
  ASSERT_EQ(StartCapture(), 0);
  EXPECT_EQ(g_inCount, 4);
  EXPECT_EQ(QueuedInputBuffers(), 2);
  for (size_t block = 0; block < 3; ++block) {
    AdvanceClockTo((block + 1) * kBlockMs);
    EXPECT_EQ(micBlock_, Slice(mic_, block * kSamplesPerBlock)) << "block " << block;
  }
  EXPECT_TRUE(WaveInHoldsBuffer(g_waveIn, g_inHeaders[0]));  // the same two buffers cycle
  EXPECT_TRUE(WaveInHoldsBuffer(g_waveIn, g_inHeaders[1]));
  EXPECT_EQ(QueuedInputBuffers(), 2);
  EXPECT_TRUE(IsWindow(g_mainWindow));
}

std::vector<std::string> g_boxes;

// Notes the open message box and presses Return on it.
void DismissBox() {
  nlohmann::json modal = CollectState()["modal"];
  if (modal.is_null()) return;
  g_boxes.push_back(modal["caption"].get<std::string>() + ": " + modal["text"].get<std::string>());
  InjectKey(VK_RETURN, 0, u'\r');
}

TEST_F(Capture, FailedRequeueShowsTheBoxAndClosesTheMainWindow) {
  Start("add-fails=5,add-fails=6");  // the five adds of StartCapture pass, re-queues fail
  g_boxes.clear();
  SetIdleHook(DismissBox);
  ASSERT_EQ(StartCapture(), 0);
  AdvanceClockTo(kBlockMs);
  EXPECT_EQ(g_boxes, std::vector<std::string>{"Error: Unable to return audio buffer"});
  EXPECT_FALSE(IsWindow(g_mainWindow));
  EXPECT_EQ(micBlock_, Slice(mic_, 0));  // copied before the re-queue
  EXPECT_EQ(g_inIndex, 1);               // advanced although the queueing failed
  ResetInput();                          // returns buffers 1 to 4; the next re-queue fails too
  EXPECT_EQ(OnWaveInData(g_inHeaders[1]), 0);
  EXPECT_EQ(g_boxes.size(), 2u);
  SetIdleHook(nullptr);
}

TEST_F(Capture, TimerTicksWhileAMicrophoneExistsAndOnceMoreAfterItGoes) {
  Start();
  OnCaptureTimer();
  PumpPendingMessages();
  EXPECT_EQ(evaluations_, 1);
  AdvanceClockTo(kCapturePeriodMs);
  EXPECT_EQ(evaluations_, 2);
  g_micModule = -1;
  AdvanceClockTo(2 * kCapturePeriodMs);
  EXPECT_EQ(evaluations_, 3);
  AdvanceClockTo(10 * kCapturePeriodMs);
  EXPECT_EQ(evaluations_, 3);
}

TEST_F(Capture, WithoutMicrophoneOrRecordingNothingIsCopied) {
  Start();
  g_micModule = -1;
  ASSERT_EQ(StartCapture(), 0);
  AdvanceClockTo(3 * kBlockMs);
  EXPECT_EQ(micBlock_, std::vector<int16_t>(kSamplesPerBlock));
  EXPECT_EQ(QueuedInputBuffers(), 5);
  EXPECT_EQ(OnWaveInData(nullptr), 0);
  g_recordEnabled = false;
  EXPECT_EQ(StartCapture(), 0);
  g_recordEnabled = true;
}

}  // namespace
