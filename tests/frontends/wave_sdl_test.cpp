// The SDL2 back end under SDL's dummy driver (set by CTest, and here when run
// by hand): the loop plays in real time, pause holds it, the input returns
// full buffers (from a capture device or the silent stand-in), and the
// recording holds what was played.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/core/frontend.h"
#include "platform/wave/wave.h"
#include "platform/wave/wave_backend.h"
#include "platform/core/window.h"
#include "tests/platform/wave_test_files.h"
#include "frontends/sdl/wave_sdl.h"

namespace {

// Drives the wave calls through kSdlWave against the real clock, once for output with a recording
// and once for input from a file. The fixture owns a window whose procedure notes the size of each
// returned input buffer in g_recorded, and WaitFor pumps messages between its checks so that those
// notices get through. Both tests start the back end themselves and share RecordTwoBuffers, and
// TearDown stops the back end before it destroys the window.
constexpr uint32_t kSize = sizeof(WaveHeader);
constexpr auto kPatience = std::chrono::seconds(5);

// 1102 mono samples of 16 bits, just under 50 ms at 22050 Hz.
constexpr uint32_t kInputBytes = 2204;
const WaveFormat kFormat{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};

std::vector<uint32_t> g_recorded;

LResult NotifyProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  if (message == MM_WIM_DATA) {
    g_recorded.push_back(reinterpret_cast<WaveHeader*>(lParam)->bytesRecorded);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// Polls (this is a test of a real-time device) until done() or the patience ends.
template <typename Done>
bool WaitFor(Done done) {
  // The condition is checked again after each pump and before the clock, so a result that arrives
  // with the last pump still counts.
  auto until = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    PumpPendingMessages();
  }
  return true;
}

uint64_t Position(WaveOut out) {
  uint64_t samples = 0;
  WaveOutGetPosition(out, &samples);
  return samples;
}

class SdlWave : public testing::Test {
 protected:
  void SetUp() override {
    // The final 0 keeps a driver already set in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    InitPlatform(ClockKind::Virtual);
    // A static, so the window class is registered once per process though SetUp runs for each
    // test.
    static bool registered = RegisterWindowClass({0, NotifyProc, nullptr, nullptr, u"SdlWaveNotify"});
    (void)registered;
    notify_ = CreateWindowEx(0, u"SdlWaveNotify", u"", 0, 0, 0, 10, 10, nullptr, 0, nullptr);
    g_recorded.clear();
  }
  void TearDown() override {
    StopWaveBackend();
    // The second call checks that stopping a back end that is already stopped does no harm.
    StopWaveBackend();
    DestroyWindow(notify_);
  }
  // Queues two 1102-sample buffers into data, starts and waits for both.
  void RecordTwoBuffers(std::vector<int16_t>* data) {
    WaveIn in = nullptr;
    EXPECT_EQ(WaveInOpen(&in, kWaveMapper, &kFormat, notify_), MMSYSERR_NOERROR);
    // The count is in samples: 2204 of them are two buffers of 1102. The filler 99 shows up in a
    // comparison wherever the input wrote nothing.
    data->assign(kInputBytes, 99);
    for (int i = 0; i < 2; ++i) {
      headers_[i] = WaveHeader{
          reinterpret_cast<char*>(data->data() + i * kInputBytes / 2), kInputBytes, 0, 0, 0, 0, nullptr, 0};
      EXPECT_EQ(WaveInPrepareHeader(in, &headers_[i], kSize), MMSYSERR_NOERROR);
      EXPECT_EQ(WaveInAddBuffer(in, &headers_[i], kSize), MMSYSERR_NOERROR);
    }
    EXPECT_EQ(WaveInStart(in), MMSYSERR_NOERROR);
    EXPECT_TRUE(WaitFor([] { return g_recorded.size() >= 2; }));
    EXPECT_EQ(g_recorded, (std::vector<uint32_t>{kInputBytes, kInputBytes}));
    WaveInReset(in);
    WaveInClose(in);
  }
  Window notify_ = nullptr;
  WaveHeader headers_[2];
};

TEST_F(SdlWave, PlaysTheLoopHoldsItWhenPausedAndRecordsWhatPlayed) {
  std::string record = WaveTempPath("sdl.wav");
  std::string error;
  ASSERT_TRUE(StartWaveBackend(&kSdlWave, WaveOptions{"", record, "", ""}, &error)) << error;
  ASSERT_EQ(WaveOutGetDeviceCount(), 1u);
  WaveOut out = nullptr;
  ASSERT_EQ(WaveOutOpen(&out, 0, &kFormat, nullptr), MMSYSERR_NOERROR);
  // Paused before the block is queued, so that playing waits for the restart.
  WaveOutPause(out);
  // 2205 samples are 4410 bytes, a tenth of a second. The largest value, 2204 * 7 = 15428, fits in
  // 16 bits.
  std::vector<int16_t> block(2205);
  for (size_t i = 0; i < block.size(); ++i) block[i] = int16_t(i * 7);
  // Both loop flags on one header make this block the whole loop, and the high count keeps it from
  // running out during the test.
  WaveHeader loop{reinterpret_cast<char*>(block.data()), 4410,    0,       0,
                  WHDR_BEGINLOOP | WHDR_ENDLOOP,         1000000, nullptr, 0};
  ASSERT_EQ(WaveOutPrepareHeader(out, &loop, kSize), MMSYSERR_NOERROR);
  ASSERT_EQ(WaveOutWrite(out, &loop, kSize), MMSYSERR_NOERROR);
  EXPECT_EQ(WaveOutRestart(out), MMSYSERR_NOERROR);
  // Two full passes, 4410 samples, so the recording includes the step from the block's end back to
  // its start.
  ASSERT_TRUE(WaitFor([&] { return Position(out) >= 2 * block.size(); }));
  WaveOutPause(out);
  uint64_t held = Position(out);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Position(out), held);
  std::vector<int16_t> data;
  RecordTwoBuffers(&data);  // from the dummy capture device, or the silent stand-in
  WaveOutReset(out);
  WaveOutClose(out);
  // Stopped before the recording is read; TearDown's calls then find nothing running.
  StopWaveBackend();

  int rate = 0;
  std::vector<int16_t> played = ReadWav(record, &rate);
  EXPECT_EQ(rate, 22050);
  // Ties the recording to the position at the pause: the time spent paused, with the input
  // running, must add no samples.
  ASSERT_EQ(played.size(), held);
  for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], block[i % block.size()]) << "sample " << i;
  std::filesystem::remove(record);
}

TEST_F(SdlWave, MicFileFeedsTheInputInRealTimeThenSilence) {
  // Values start at 1, so no sample of the file can pass for silence. The first buffer takes 1 to
  // 1102, the second 1103 to 1500 and then 704 zeros.
  std::vector<int16_t> mic(1500);
  for (size_t i = 0; i < mic.size(); ++i) mic[i] = int16_t(i + 1);
  std::string path = WriteWav("sdlmic.wav", 22050, 1, mic);
  std::string error;
  ASSERT_TRUE(StartWaveBackend(&kSdlWave, WaveOptions{path, "", "", ""}, &error)) << error;
  std::vector<int16_t> data;
  RecordTwoBuffers(&data);
  mic.resize(data.size());  // zeros after the file's end
  EXPECT_EQ(data, mic);
  std::filesystem::remove(path);
}

}  // namespace
