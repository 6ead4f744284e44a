/*
 * Surrounds each audio test with a main window, a module table and virtual time. A test calls
 * StartBackend, Open and usually StartPlaying, in that order; played samples then return through
 * Tap into played_, while MainProc hands device and timer messages to the engine. Both statics
 * outlive a test, so SetUp resets them.
 */
#include "tests/audio/fixture.h"

#include "platform/core/frontend.h"
#include "platform/wave/wave_virtual.h"
#include "platform/core/window.h"
#include "resources/ids.h"

std::vector<int16_t> AudioEngine::played_;
int AudioEngine::evaluations_ = 0;

static Module g_table[kMaxModules];

std::vector<int16_t> Ramp(size_t count, int base) {
  std::vector<int16_t> samples(count);
  // Going through uint16_t makes the wrap explicit: with base 0, index 40000 becomes -25536.
  for (size_t i = 0; i < count; ++i) samples[i] = int16_t(uint16_t(base + int(i)));
  return samples;
}

// A plain function that ignores its context pointer, which is why played_ is static.
static void Tap(const int16_t* samples, size_t count, void*) {
  AudioEngine::played_.insert(AudioEngine::played_.end(), samples, samples + count);
}

// Routes like the program's main window: wave input, the capture timer, and
// the evaluate command (counted).
static LResult MainProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case MM_WIM_DATA: OnWaveInData(reinterpret_cast<WaveHeader*>(lParam)); return 0;
    case WM_TIMER: OnCaptureTimer(); return 0;
    case WM_COMMAND:
      if (LowWord(wParam) == ID_EVALUATE) ++AudioEngine::evaluations_;
      return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

void AudioEngine::SetUp() {
  InitPlatform(ClockKind::Virtual);
  // A static local registers the class once per process; later tests reuse the stored result.
  static bool registered = RegisterWindowClass({0, MainProc, nullptr, nullptr, u"AudioTestMain"});
  ASSERT_TRUE(registered);
  g_mainWindow = CreateWindowEx(0, u"AudioTestMain", u"", 0, 0, 0, 240, 294, nullptr, 0, nullptr);
  g_modules = g_table;
  g_table[kMicIndex] = Module{};
  // Points into this fixture object, so it has to be set again for the next test's object.
  g_table[kMicIndex].samples = micBlock_.data();
  g_micModule = -1;
  played_.clear();
  evaluations_ = 0;
}

void AudioEngine::TearDown() {
  // Queued buffers are taken back before the devices close, and the window that receives their
  // messages goes last.
  ResetOutput();
  CloseAudio();
  StopWaveBackend();
  DestroyWindow(g_mainWindow);
  g_mainWindow = nullptr;
  g_modules = nullptr;
  g_micModule = -1;
}

void AudioEngine::StartBackend(const WaveOptions& options) {
  std::string error;
  ASSERT_TRUE(StartWaveBackend(&kVirtualWave, options, &error)) << error;
  SetVirtualOutputTap(Tap, nullptr);
}

int AudioEngine::Open() { return OpenAudio(1, 1, 22050, kSamplesPerBlock, g_mainWindow); }

void AudioEngine::StartPlaying(const std::vector<int16_t>& block) {
  // Queued while the output is still paused, then filled, so the block is in place before the
  // first sample sounds.
  ASSERT_EQ(StartPlaybackLoop(), 0);
  FillPlaybackBuffers(block.data());
  RestartOutput();
}

uint64_t AudioEngine::Position() {
  uint64_t samples = 0;
  WaveOutGetPosition(g_waveOut, &samples);
  return samples;
}

int AudioEngine::QueuedOutputBuffers() {
  int queued = 0;
  // A ring cut short by a failed preparation has null entries.
  for (WaveHeader* header : g_outHeaders)
    if (header && (header->flags & WHDR_INQUEUE)) ++queued;
  return queued;
}
