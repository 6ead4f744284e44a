// SDL2 wave devices. The output queue lives under SDL's device lock: the
// callback plays from it (at most kDeviceSamples at a time) and the GUI
// thread's calls take the same lock. The input queue lives under g_inMutex,
// shared by the capture callback, or by the feeder thread that records the
// --mic file or silence when there is no capture device.
#include "platform/wave_sdl.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/wave_mic.h"
#include "platform/wave_queue.h"
#include "platform/wave_record.h"
#include "platform/window.h"

// 23 ms per callback: a rewrite of the loop is heard well within 50 ms.
constexpr uint16_t kDeviceSamples = 512;
constexpr char kProgramName[] = "Zelvatro";

// The one output device; its address is the handle callers get. Only queue is shared with the
// callback and needs the device lock; the other fields are used by the GUI-side calls alone.
struct SdlOut {
  bool open;
  bool paused;
  SDL_AudioDeviceID id;
  OutputQueue queue;
};

struct SdlIn {
  bool open;
  bool started;
  Window notify;
  SDL_AudioDeviceID id;  // 0: the feeder thread records instead
  InputQueue queue;
  std::chrono::steady_clock::time_point startedAt;
  uint64_t fed;  // samples the feeder recorded since the start
  bool quit;
};

static bool g_audioReady = false;
static std::string g_deviceName;
static SdlOut g_out;
static SdlIn g_in;
static std::mutex g_inMutex;
static std::condition_variable g_feederWake;
static std::thread g_feeder;
static std::vector<int16_t> g_mic;
// Neither opening nor starting the input rewinds this, so a later recording goes on in the --mic
// file where the last one stopped.
static size_t g_micAt = 0;
static bool g_silenceNoticeShown = false;

static SDL_AudioSpec DeviceSpec(SDL_AudioCallback callback) {
  SDL_AudioSpec spec{};
  spec.freq = int(kWaveRate);
  spec.format = AUDIO_S16SYS;
  spec.channels = 1;
  spec.samples = kDeviceSamples;
  spec.callback = callback;
  return spec;
}

// --- Output -------------------------------------------------------------

static void PlayCallback(void*, Uint8* stream, int length) {
  int16_t chunk[kDeviceSamples];
  size_t wanted = size_t(length) / sizeof(int16_t);
  for (size_t done = 0; done < wanted;) {
    size_t part = std::min<size_t>(wanted - done, kDeviceSamples);
    size_t played = size_t(PlayOutput(&g_out.queue, chunk, part));
    SDL_memset(chunk + played, 0, (part - played) * sizeof(int16_t));
    SDL_memcpy(stream + done * sizeof(int16_t), chunk, part * sizeof(int16_t));
    // Only what came from the queue is recorded, so the silence of an empty queue does not get
    // into the file.
    RecordPlayedSamples(chunk, played);
    done += part;
  }
}

// Locks the device for a GUI-side call; nullptr for a stale handle.
static SdlOut* LockOut(WaveOut out) {
  if (reinterpret_cast<SdlOut*>(out) != &g_out || !g_out.open) return nullptr;
  SDL_LockAudioDevice(g_out.id);
  SettleOutput(&g_out.queue);
  return &g_out;
}

static void UnlockOut() { SDL_UnlockAudioDevice(g_out.id); }

static uint32_t OutDeviceCount() { return g_audioReady ? 1 : 0; }  // the reason went out at start

static uint32_t OutQueryFormat(uint32_t, const WaveFormat* format) {
  return IsSupportedWaveFormat(format) ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
}

static uint32_t OutOpen(WaveOut* out, uint32_t, const WaveFormat* format, Window) {
  if (g_out.open) return MMSYSERR_ALLOCATED;
  if (!IsSupportedWaveFormat(format)) return WAVERR_BADFORMAT;
  SDL_AudioSpec want = DeviceSpec(PlayCallback), have;
  const char* name = g_deviceName.empty() ? nullptr : g_deviceName.c_str();
  // The last 0 allows no change of format: SDL converts for the hardware, so the callback gets the
  // rate and sample type asked for and have can be ignored. A null name picks the default device.
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
  if (id == 0) {
    std::string which = name ? std::string(" \"") + name + "\"" : "";
    ReportWaveProblem("cannot open the sound output" + which + ": " + SDL_GetError());
    return MMSYSERR_ALLOCATED;
  }
  // SDL opens a device paused, so the callback cannot run before the queue is cleared and the
  // device is unpaused below.
  g_out = SdlOut{true, false, id, {}};
  ClearOutputQueue(&g_out.queue);
  SDL_PauseAudioDevice(id, 0);
  *out = reinterpret_cast<WaveOut>(&g_out);
  return MMSYSERR_NOERROR;
}

static uint32_t OutPrepare(WaveOut out, WaveHeader* header) {
  if (!LockOut(out)) return MMSYSERR_INVALHANDLE;
  uint32_t result = PrepareWaveHeader(header);
  UnlockOut();
  return result;
}

static uint32_t OutUnprepare(WaveOut out, WaveHeader* header) {
  if (!LockOut(out)) return MMSYSERR_INVALHANDLE;
  uint32_t result = UnprepareWaveHeader(header);
  UnlockOut();
  return result;
}

static uint32_t OutWrite(WaveOut out, WaveHeader* header) {
  SdlOut* device = LockOut(out);
  if (!device) return MMSYSERR_INVALHANDLE;
  uint32_t result = QueueOutput(&device->queue, header);
  UnlockOut();
  return result;
}

static uint32_t SetPaused(WaveOut out, bool paused) {
  SdlOut* device = LockOut(out);
  if (!device) return MMSYSERR_INVALHANDLE;
  device->paused = paused;
  UnlockOut();
  SDL_PauseAudioDevice(device->id, paused ? 1 : 0);
  return MMSYSERR_NOERROR;
}

static uint32_t OutPause(WaveOut out) { return SetPaused(out, true); }
static uint32_t OutRestart(WaveOut out) { return SetPaused(out, false); }

static uint32_t OutReset(WaveOut out) {
  SdlOut* device = LockOut(out);
  if (!device) return MMSYSERR_INVALHANDLE;
  ResetOutputQueue(&device->queue);
  UnlockOut();
  return MMSYSERR_NOERROR;
}

static uint32_t OutClose(WaveOut out) {
  SdlOut* device = LockOut(out);
  if (!device) return MMSYSERR_INVALHANDLE;
  // Headers go back to the caller before the device closes. The lock is then released first,
  // because closing waits for SDL's audio thread, which may itself be waiting for that lock.
  ResetOutputQueue(&device->queue);
  UnlockOut();
  SDL_CloseAudioDevice(device->id);
  device->open = false;
  return MMSYSERR_NOERROR;
}

static uint32_t OutPosition(WaveOut out, uint64_t* samples) {
  SdlOut* device = LockOut(out);
  if (!device) return MMSYSERR_INVALHANDLE;
  *samples = device->queue.position;
  UnlockOut();
  return MMSYSERR_NOERROR;
}

static uint32_t OutPaused(WaveOut out, bool* paused) {
  // Needs no device lock: paused is written only by GUI-side calls, not by the callback.
  if (reinterpret_cast<SdlOut*>(out) != &g_out || !g_out.open) return MMSYSERR_INVALHANDLE;
  *paused = g_out.paused;
  return MMSYSERR_NOERROR;
}

// Keeps the callback out until OutUnlock, so queued samples can be changed without being played
// half rewritten. A stale handle is ignored by both calls, and a successful lock must be paired
// with an unlock before the device is closed.
static void OutLock(WaveOut out) {
  if (reinterpret_cast<SdlOut*>(out) == &g_out && g_out.open) SDL_LockAudioDevice(g_out.id);
}

static void OutUnlock(WaveOut out) {
  if (reinterpret_cast<SdlOut*>(out) == &g_out && g_out.open) SDL_UnlockAudioDevice(g_out.id);
}

// --- Input --------------------------------------------------------------

static void PostFilled(void*, WaveHeader* header) {
  if (g_in.notify)
    PostMessage(g_in.notify, MM_WIM_DATA, reinterpret_cast<WParam>(&g_in),
                reinterpret_cast<LParam>(header));
}

static void CaptureCallback(void*, Uint8* stream, int length) {
  std::lock_guard<std::mutex> lock(g_inMutex);
  // Sound that arrives while the input is stopped is dropped here.
  if (g_in.started)
    RecordInput(&g_in.queue, reinterpret_cast<const int16_t*>(stream),
                size_t(length) / sizeof(int16_t), PostFilled, nullptr);
}

// One device period of the --mic file, then silence; under g_inMutex.
static void FeedOnce() {
  uint64_t fromFile = std::min<uint64_t>(kDeviceSamples, g_mic.size() - g_micAt);
  RecordInput(&g_in.queue, g_mic.data() + g_micAt, fromFile, PostFilled, nullptr);
  g_micAt += size_t(fromFile);
  RecordInput(&g_in.queue, nullptr, kDeviceSamples - fromFile, PostFilled, nullptr);
  g_in.fed += kDeviceSamples;
}

// Sleeps until the next period is due, or until started, stopped or closed.
static void FeederLoop() {
  std::unique_lock<std::mutex> lock(g_inMutex);
  while (!g_in.quit) {
    if (!g_in.started) {
      g_feederWake.wait(lock);
      continue;
    }
    // The due time is computed from startedAt and not from the last wake, so late wakes do not add
    // up: the first period is due after 23219 microseconds, the second after 46439. When the
    // thread falls behind, due times already past make it catch up at once.
    auto due = g_in.startedAt + std::chrono::microseconds((g_in.fed + kDeviceSamples) *
                                                          1000000 / kWaveRate);
    // A notification means the state may have changed, so only a timeout feeds; otherwise the loop
    // looks at quit and started again.
    if (g_feederWake.wait_until(lock, due) == std::cv_status::timeout && g_in.started) FeedOnce();
  }
}

// Returns 0 when the feeder has to record: a loaded --mic file takes precedence over the real
// microphone, and a capture device that cannot be opened is replaced by silence, with one notice
// per run.
static SDL_AudioDeviceID OpenCapture() {
  if (!g_mic.empty()) return 0;
  SDL_AudioSpec want = DeviceSpec(CaptureCallback), have;
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
  if (id == 0 && !g_silenceNoticeShown) {
    std::fprintf(stderr, "zelvatro: no sound input (%s); the Microphone records silence\n",
                 SDL_GetError());
    g_silenceNoticeShown = true;
  }
  return id;
}

// Checks a handle; the caller holds g_inMutex.
static SdlIn* InRecord(WaveIn in) {
  return reinterpret_cast<SdlIn*>(in) == &g_in && g_in.open ? &g_in : nullptr;
}

static uint32_t InOpen(WaveIn* in, uint32_t, const WaveFormat* format, Window notify) {
  if (g_in.open) return MMSYSERR_ALLOCATED;
  if (!g_audioReady) return MMSYSERR_NODRIVER;
  if (!IsSupportedWaveFormat(format)) return WAVERR_BADFORMAT;
  SDL_AudioDeviceID id = OpenCapture();
  {
    std::lock_guard<std::mutex> lock(g_inMutex);
    // Also clears the quit flag left by an earlier DropInput; this has to precede the new feeder
    // thread, which would otherwise end at once.
    g_in = SdlIn{};
    g_in.open = true;
    g_in.notify = notify;
    g_in.id = id;
    ClearInputQueue(&g_in.queue);
  }
  if (id == 0) g_feeder = std::thread(FeederLoop);
  *in = reinterpret_cast<WaveIn>(&g_in);
  return MMSYSERR_NOERROR;
}

// Runs one header operation under the input lock.
static uint32_t WithInput(WaveIn in, WaveHeader* header, uint32_t (*op)(WaveHeader*)) {
  std::lock_guard<std::mutex> lock(g_inMutex);
  return InRecord(in) ? op(header) : MMSYSERR_INVALHANDLE;
}

// Takes only the header to fit WithInput, which has already checked the handle and holds the lock.
static uint32_t AddHeader(WaveHeader* header) { return QueueInput(&g_in.queue, header); }

static uint32_t InPrepare(WaveIn in, WaveHeader* h) { return WithInput(in, h, PrepareWaveHeader); }
static uint32_t InUnprepare(WaveIn in, WaveHeader* h) { return WithInput(in, h, UnprepareWaveHeader); }
static uint32_t InAddBuffer(WaveIn in, WaveHeader* h) { return WithInput(in, h, AddHeader); }

// Shared by start, stop and reset. A plain stop keeps the queue and a partly filled first buffer,
// so a later start goes on filling it; reset hands all buffers back.
static uint32_t SetStarted(WaveIn in, bool started, bool reset) {
  {
    std::lock_guard<std::mutex> lock(g_inMutex);
    if (!InRecord(in)) return MMSYSERR_INVALHANDLE;
    // Only a change from stopped to started restarts the feeder's schedule; starting a running
    // input leaves its timing alone.
    if (started && !g_in.started) {
      g_in.startedAt = std::chrono::steady_clock::now();
      g_in.fed = 0;
    }
    g_in.started = started;
    if (reset) ResetInputQueue(&g_in.queue, PostFilled, nullptr);
  }
  g_feederWake.notify_all();
  // Called after g_inMutex is released: SDL takes its device lock here, and the capture callback
  // holds that lock while it waits for g_inMutex, so keeping the mutex could deadlock.
  if (g_in.id != 0) SDL_PauseAudioDevice(g_in.id, started ? 0 : 1);
  return MMSYSERR_NOERROR;
}

static uint32_t InStart(WaveIn in) { return SetStarted(in, true, false); }
static uint32_t InStop(WaveIn in) { return SetStarted(in, false, false); }
static uint32_t InReset(WaveIn in) { return SetStarted(in, false, true); }

// Ends recording for good without touching the headers still queued.
static void DropInput() {
  // Closed before g_inMutex is taken, since SDL waits here for a callback that may need the mutex.
  if (g_in.id != 0) SDL_CloseAudioDevice(g_in.id);  // its callback has returned for good
  {
    std::lock_guard<std::mutex> lock(g_inMutex);
    // Set under the mutex, so the feeder cannot miss the wake between testing quit and going to
    // sleep. The join comes after the unlock because the feeder needs the mutex to leave its wait.
    g_in.quit = true;
    g_in.open = false;
    g_in.started = false;
    ClearInputQueue(&g_in.queue);
  }
  g_feederWake.notify_all();
  if (g_feeder.joinable()) g_feeder.join();
}

static uint32_t InClose(WaveIn in) {
  // Resets while the handle is still valid, so queued buffers are posted back before DropInput
  // clears the queue.
  if (SetStarted(in, false, true) != MMSYSERR_NOERROR) return MMSYSERR_INVALHANDLE;
  DropInput();
  return MMSYSERR_NOERROR;
}

static uint32_t InStarted(WaveIn in, bool* started) {
  std::lock_guard<std::mutex> lock(g_inMutex);
  if (!InRecord(in)) return MMSYSERR_INVALHANDLE;
  *started = g_in.started;
  return MMSYSERR_NOERROR;
}

static bool InHolds(WaveIn in, const WaveHeader* header) {
  std::lock_guard<std::mutex> lock(g_inMutex);
  return InRecord(in) && InputQueueHolds(&g_in.queue, header);
}

// Filled by position: the order must follow WaveBackend's members. Entries of the same type, such
// as OutPause and OutRestart, could be swapped without a compile error.
static const WaveBackend kSdlBackend = {
    OutDeviceCount, OutQueryFormat, OutOpen,   OutPrepare, OutUnprepare, OutWrite,
    OutPause,       OutRestart,     OutReset,  OutClose,   OutPosition,  OutLock,
    OutUnlock,      OutPaused,      InOpen,    InPrepare,  InUnprepare,  InAddBuffer,
    InStart,        InStop,         InReset,   InClose,    InStarted,    InHolds,
};

// --- Start, stop, list ------------------------------------------------------

// Mixers show the program by name.
static bool InitSdlAudio() {
  // The hints are set before the subsystem starts, since the audio driver may read them while it
  // connects.
  SDL_SetHint(SDL_HINT_APP_NAME, kProgramName);
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, kProgramName);
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

bool StartSdlWave(const WaveOptions& options, std::string* error) {
  if (!options.fault.empty()) {
    *error = "--wave-fault needs the headless front end";
    return false;
  }
  g_mic.clear();
  g_micAt = 0;
  // Read before the recording is opened, so a bad --mic file leaves no recording behind. The
  // recording is threaded because its samples come from SDL's audio thread.
  if (!options.micFile.empty() && !ReadMicFile(options.micFile, &g_mic, error)) return false;
  if (!options.recordFile.empty() && !OpenWaveRecording(options.recordFile, true, error))
    return false;
  g_deviceName = options.deviceName;
  g_audioReady = InitSdlAudio();
  // Missing sound does not fail the start: the program runs on with an output device count of 0,
  // and opening the input returns MMSYSERR_NODRIVER.
  if (!g_audioReady) ReportWaveProblem(std::string("no sound: ") + SDL_GetError());
  g_out = SdlOut{};
  SetWaveBackend(&kSdlBackend);
  return true;
}

// The program has finished with its headers: nothing is handed back.
void StopSdlWave() {
  if (g_in.open) DropInput();
  if (g_out.open) {
    SDL_CloseAudioDevice(g_out.id);  // the callback has returned for good
    g_out = SdlOut{};
  }
  // Comes after the output device is closed, so no callback can still push samples while the
  // recording's last ones are written.
  CloseWaveRecording();
  if (g_audioReady) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_audioReady = false;
}

static void ListDevices(int capture, const char* title) {
  std::printf("%s:\n", title);
  int count = SDL_GetNumAudioDevices(capture);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, capture);
    std::printf("  %s\n", name ? name : "(unnamed)");
  }
  // SDL returns a negative count when it cannot list the devices; the loop is then skipped and
  // this line covers that case as well as an empty list.
  if (count <= 0) std::printf("  (none listed)\n");
}

// Starts and quits SDL audio by itself, so it needs no StartSdlWave; returns 0, or 1 when audio
// cannot start.
int ListSdlAudioDevices() {
  if (!InitSdlAudio()) {
    std::fprintf(stderr, "zelvatro: no sound: %s\n", SDL_GetError());
    return 1;
  }
  std::printf("Audio driver: %s\n", SDL_GetCurrentAudioDriver());
  ListDevices(0, "Output devices");
  ListDevices(1, "Capture devices");
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return 0;
}
