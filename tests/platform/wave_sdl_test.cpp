// The SDL2 back end under SDL's dummy driver (set by CTest, and here when run
// by hand): the loop plays in real time, pause holds it, the input returns
// full buffers (from a capture device or the silent stand-in), and the
// recording holds what was played.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/frontend.h"
#include "platform/wave.h"
#include "platform/wave_backend.h"
#include "platform/window.h"

namespace {

// One pass through the wave API against a real-time device: a looped buffer is played and paused,
// two input buffers are filled, and the recording is compared with the loop. Input comes back as
// window messages, which NotifyProc turns into byte counts in g_recorded, so WaitFor has to pump
// messages while it polls. The position read after the pause is kept, because it is also the exact
// length the recording must have.
constexpr uint32_t kSize = sizeof(WaveHeader);
constexpr auto kPatience = std::chrono::seconds(5);

std::vector<uint32_t> g_recorded;

LResult NotifyProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  if (message == MM_WIM_DATA) {
    // For MM_WIM_DATA, lParam carries the returned header.
    g_recorded.push_back(reinterpret_cast<WaveHeader*>(lParam)->bytesRecorded);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// Polls (this is a test of a real-time device) until done() or the patience ends.
template <typename Done>
bool WaitFor(Done done) {
  // A steady clock, so a change of the system time can't stretch or cut the wait.
  auto until = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Without this, MM_WIM_DATA would never reach NotifyProc and the wait for input would run out.
    PumpPendingMessages();
  }
  return true;
}

uint64_t Position(WaveOut out) {
  uint64_t samples = 0;
  WaveOutGetPosition(out, &samples);
  return samples;
}

TEST(SdlWave, PlaysTheLoopRecordsItAndReturnsInputBuffers) {
  // The last argument 0 keeps a driver already set in the environment.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  InitPlatform(FrontEndKind::Headless);
  RegisterWindowClass({0, NotifyProc, nullptr, nullptr, u"SdlWaveNotify"});
  Window notify = CreateWindowEx(0, u"SdlWaveNotify", u"", 0, 0, 0, 10, 10, nullptr, 0, nullptr);
  std::string record = (std::filesystem::temp_directory_path() /
                        ("zv_sdl_" + std::to_string(getpid()) + ".wav")).string();
  std::string error;
  ASSERT_TRUE(StartWaveBackend(WaveBackendKind::Sdl, WaveOptions{"", record, "", ""}, &error)) << error;
  ASSERT_EQ(WaveOutGetDeviceCount(), 1u);

  WaveFormat format{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
  WaveOut out = nullptr;
  ASSERT_EQ(WaveOutOpen(&out, 0, &format, nullptr), MMSYSERR_NOERROR);
  // Paused before anything is queued, so playing starts at the restart below.
  WaveOutPause(out);
  std::vector<int16_t> block(2205);
  for (size_t i = 0; i < block.size(); ++i) block[i] = int16_t(i * 7);
  // One header both begins and ends the loop, so it repeats itself. Its 4410 bytes are 2205
  // samples, or 100 ms, and a million passes last over 27 hours, far longer than the test.
  WaveHeader loop{reinterpret_cast<char*>(block.data()), 4410, 0, 0, WHDR_BEGINLOOP | WHDR_ENDLOOP,
                  1000000, nullptr, 0};
  ASSERT_EQ(WaveOutPrepareHeader(out, &loop, kSize), MMSYSERR_NOERROR);
  ASSERT_EQ(WaveOutWrite(out, &loop, kSize), MMSYSERR_NOERROR);
  EXPECT_EQ(WaveOutRestart(out), MMSYSERR_NOERROR);
  // Two full passes, 4410 samples, so the seam of the loop is crossed at least once.
  ASSERT_TRUE(WaitFor([&] { return Position(out) >= 2 * block.size(); }));
  WaveOutPause(out);
  uint64_t held = Position(out);
  // A device still running would move on by about 2205 samples in this time.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Position(out), held);

  WaveIn in = nullptr;
  ASSERT_EQ(WaveInOpen(&in, kWaveMapper, &format, notify), MMSYSERR_NOERROR);
  // Two buffers of 1102 samples side by side, each 2204 bytes or about 50 ms of sound.
  std::vector<int16_t> data(2 * 1102);
  WaveHeader headers[2] = {{reinterpret_cast<char*>(data.data()), 2204, 0, 0, 0, 0, nullptr, 0},
                           {reinterpret_cast<char*>(data.data() + 1102), 2204, 0, 0, 0, 0, nullptr, 0}};
  for (WaveHeader& header : headers) {
    ASSERT_EQ(WaveInPrepareHeader(in, &header, kSize), MMSYSERR_NOERROR);
    ASSERT_EQ(WaveInAddBuffer(in, &header, kSize), MMSYSERR_NOERROR);
  }
  ASSERT_EQ(WaveInStart(in), MMSYSERR_NOERROR);
  ASSERT_TRUE(WaitFor([] { return g_recorded.size() >= 2; }));
  EXPECT_EQ(g_recorded, (std::vector<uint32_t>{2204, 2204}));

  // The loop still has nearly all its passes left, so reset ends it before the close.
  WaveOutReset(out);
  WaveOutClose(out);
  WaveInReset(in);
  WaveInClose(in);
  StopWaveBackend();
  // Stopping a second time must do no harm.
  StopWaveBackend();

  SF_INFO info{};
  SNDFILE* file = sf_open(record.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(info.samplerate, 22050);
  EXPECT_EQ(info.channels, 1);
  // Equal only if the recording has every played sample and nothing from the time spent paused.
  ASSERT_EQ(uint64_t(info.frames), held);
  std::vector<int16_t> played(size_t(info.frames));
  sf_readf_short(file, played.data(), info.frames);
  sf_close(file);
  for (size_t i = 0; i < played.size(); ++i)
    ASSERT_EQ(played[i], block[i % block.size()]) << "sample " << i;
  std::filesystem::remove(record);
  DestroyWindow(notify);
}

}  // namespace
