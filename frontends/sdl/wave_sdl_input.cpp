// SDL2 input. The queue lives under g_inMutex, shared by the capture
// callback and the input thread. The callback only records and notes the
// buffers that became full; the input thread announces them (PostMessage may
// allocate, which a device callback must not) and, without a capture device,
// records the --mic file or silence in real time itself.
//
// The capture device is open only while the input records (a Microphone
// exists). Opening it waits for the server: that runs on the audio call
// thread with a bounded wait. Closing it waits for SDL's capture thread,
// which a source that stopped delivering (a stalled or suspended server
// source) would hold: it closes on a thread of its own, which wakes SDL's
// (frontends/sdl/sdl_audio_calls.h).
#include "frontends/sdl/wave_sdl_input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "frontends/sdl/sdl_audio_calls.h"
#include "platform/wave/wave_backend.h"
#include "platform/wave/wave_queue.h"
#include "platform/core/window.h"

// A buffer is announced once per queueing, so this many never pile up.
constexpr int kMaxAnnounced = 4 * kMaxQueuedBuffers;
constexpr uint16_t kPeriodSamples = 512;
constexpr auto kOpenWait = std::chrono::seconds(1);

struct SdlIn : WaveInDevice {
  bool quit;
  SDL_AudioDeviceID id;               // 0: the input thread records instead
  WaveHeader* filled[kMaxAnnounced];  // full, not yet announced
  int filledCount;
  std::chrono::steady_clock::time_point startedAt;
  uint64_t fed;  // samples the input thread recorded since the start
};

static SdlIn g_in;
static std::mutex g_inMutex;
static std::mutex g_announceMutex;  // keeps announcements in return order
static std::condition_variable g_inWake;
static std::thread g_inThread;
static std::vector<int16_t> g_mic;
static size_t g_micAt = 0;
static bool g_silenceNoticeShown = false;

void SetSdlInputSource(std::vector<int16_t> samples) {
  g_mic = std::move(samples);
  g_micAt = 0;
}

// Under g_inMutex.
static void NoteFilled(void*, WaveHeader* header) {
  if (g_in.filledCount < kMaxAnnounced) g_in.filled[g_in.filledCount++] = header;
}

static void AnnounceFilled() {
  std::lock_guard<std::mutex> order(g_announceMutex);
  WaveHeader* batch[kMaxAnnounced];
  int count;
  Window notify;
  {
    std::lock_guard<std::mutex> lock(g_inMutex);
    count = g_in.filledCount;
    std::copy(g_in.filled, g_in.filled + count, batch);
    g_in.filledCount = 0;
    notify = g_in.notify;
  }
  WaveInDevice* in = &g_in;
  for (int i = 0; i < count && notify; ++i)
    PostMessage(notify, MM_WIM_DATA, reinterpret_cast<WParam>(in), reinterpret_cast<LParam>(batch[i]));
}

static void CaptureCallback(void*, Uint8* stream, int length) {
  {
    std::lock_guard<std::mutex> lock(g_inMutex);
    if (!g_in.started) return;
    RecordInput(&g_in.queue, reinterpret_cast<const int16_t*>(stream), size_t(length) / sizeof(int16_t),
                NoteFilled, nullptr);
    if (g_in.filledCount == 0) return;
  }
  g_inWake.notify_one();
}

// One period of the --mic file, then silence; under g_inMutex.
static void FeedOnce() {
  uint64_t fromFile = std::min<uint64_t>(kPeriodSamples, g_mic.size() - g_micAt);
  RecordInput(&g_in.queue, g_mic.data() + g_micAt, fromFile, NoteFilled, nullptr);
  g_micAt += size_t(fromFile);
  RecordInput(&g_in.queue, nullptr, kPeriodSamples - fromFile, NoteFilled, nullptr);
  g_in.fed += kPeriodSamples;
}

static bool Feeding() { return g_in.id == 0 && g_in.started; }

// Sleeps until there is something to announce, the next period is due, or
// the device is started, stopped or closed.
static void InputThreadLoop() {
  std::unique_lock<std::mutex> lock(g_inMutex);
  while (!g_in.quit) {
    if (g_in.filledCount > 0) {
      lock.unlock();
      AnnounceFilled();
      lock.lock();
    } else if (!Feeding()) {
      g_inWake.wait(lock);
    } else {
      auto due =
          g_in.startedAt + std::chrono::microseconds((g_in.fed + kPeriodSamples) * 1000000 / kWaveRate);
      if (g_inWake.wait_until(lock, due) == std::cv_status::timeout && Feeding()) FeedOnce();
    }
  }
}

// Opened and started on the audio call thread (its callback records only
// once the input is started); a device that opens only after the wait was
// given up is closed again.
static SDL_AudioDeviceID OpenCapture() {
  if (!g_mic.empty()) return 0;
  struct Opening {
    std::mutex mutex;
    SDL_AudioDeviceID id = 0;
    std::string error = "the sound server does not answer";
    bool abandoned = false;
  };
  auto opening = std::make_shared<Opening>();
  RunSdlAudioCall(
      [opening] {
        SDL_AudioSpec want{}, have;
        want.freq = int(kWaveRate);
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = kPeriodSamples;
        want.callback = CaptureCallback;
        SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
        if (id != 0) SDL_PauseAudioDevice(id, 0);
        std::unique_lock<std::mutex> lock(opening->mutex);
        if (id == 0) opening->error = SDL_GetError();
        if (!opening->abandoned) {
          opening->id = id;
          return;
        }
        lock.unlock();
        if (id != 0) SDL_CloseAudioDevice(id);
      },
      kOpenWait);
  std::lock_guard<std::mutex> lock(opening->mutex);
  opening->abandoned = true;
  if (opening->id == 0 && !g_silenceNoticeShown) {
    std::fprintf(stderr, "zelvatro: no sound input (%s); the Microphone records silence\n",
                 opening->error.c_str());
    g_silenceNoticeShown = true;
  }
  return opening->id;
}

static void CloseCapture(SDL_AudioDeviceID id) { CloseSdlAudioDevice(id, true); }

void NoteSdlCaptureRemoved(uint32_t which) {
  static bool reported = false;
  if (which == 0 || which != g_in.id || reported) return;
  reported = true;
  std::fprintf(stderr, "zelvatro: the sound input device was lost; the Microphone records nothing more\n");
}

WaveInDevice* SdlInputDevice() { return &g_in; }

uint32_t SdlInOpen(WaveIn* in, uint32_t, const WaveFormat* format, Window notify) {
  if (g_in.open) return MMSYSERR_ALLOCATED;
  if (!IsSupportedWaveFormat(format)) return WAVERR_BADFORMAT;
  {
    std::lock_guard<std::mutex> lock(g_inMutex);
    g_in = SdlIn{};
    g_in.open = true;
    g_in.notify = notify;
    ClearInputQueue(&g_in.queue);
  }
  g_inThread = std::thread(InputThreadLoop);
  *in = &g_in;
  return MMSYSERR_NOERROR;
}

// The shared calls run under the input lock.
void SdlInBegin() { g_inMutex.lock(); }
void SdlInEnd() { g_inMutex.unlock(); }

// A reset's returns are announced before it returns, after any still pending.
// Only this (GUI) thread changes started and id, so they are read here unlocked.
void SdlInSetStarted(bool started, bool reset) {
  bool starting = started && !g_in.started;
  SDL_AudioDeviceID opened = starting ? OpenCapture() : 0, closing = 0;
  {
    std::lock_guard<std::mutex> lock(g_inMutex);
    if (starting) {
      g_in.startedAt = std::chrono::steady_clock::now();
      g_in.fed = 0;
      g_in.id = opened;
    }
    if (!started) std::swap(closing, g_in.id);
    g_in.started = started;
    if (reset) ResetInputQueue(&g_in.queue, NoteFilled, nullptr);
  }
  g_inWake.notify_all();
  if (closing != 0) CloseCapture(closing);
  if (reset) AnnounceFilled();
}

void DropSdlInput() {
  if (!g_in.open) return;
  if (g_in.id != 0) CloseCapture(g_in.id);
  {
    std::lock_guard<std::mutex> lock(g_inMutex);
    g_in.quit = true;
    g_in.open = false;
    g_in.started = false;
    g_in.id = 0;
    g_in.filledCount = 0;
    ClearInputQueue(&g_in.queue);
  }
  g_inWake.notify_all();
  if (g_inThread.joinable()) g_inThread.join();
}
