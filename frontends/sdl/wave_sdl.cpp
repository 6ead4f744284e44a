// SDL2 wave devices. The output queue lives under SDL's device lock: the
// callback plays from it (at most kDeviceSamples at a time) and the GUI
// thread's calls take the same lock. The input side is in wave_sdl_input.cpp.
#include "frontends/sdl/wave_sdl.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "platform/wave/wave_mic.h"
#include "platform/wave/wave_queue.h"
#include "platform/wave/wave_record.h"
#include "frontends/sdl/wave_sdl_input.h"

// 23 ms per callback: a rewrite of the loop is heard well within 50 ms.
constexpr uint16_t kDeviceSamples = 512;
constexpr char kProgramName[] = "Zelvatro";

struct SdlOut {
  bool open;
  bool paused;
  SDL_AudioDeviceID id;
  OutputQueue queue;
};

static bool g_audioReady = false;
static std::string g_deviceName;
static SdlOut g_out;
// Callbacks that found the loop playing but could not fill the device buffer
// (the chain ran out): heard as a gap, so it is reported at the end.
static std::atomic<uint32_t> g_underruns{0};
// Set when SDL reports the device removed (its server died): the callback
// that SDL still calls then plays and records nothing.
static std::atomic<bool> g_outLost{false};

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
  if (g_outLost.load(std::memory_order_relaxed)) {
    SDL_memset(stream, 0, size_t(length));
    return;
  }
  int16_t chunk[kDeviceSamples];
  size_t wanted = size_t(length) / sizeof(int16_t);
  for (size_t done = 0; done < wanted;) {
    size_t part = std::min<size_t>(wanted - done, kDeviceSamples);
    bool playing = !g_out.paused && g_out.queue.count > 0;
    size_t played = size_t(PlayOutput(&g_out.queue, chunk, part));
    if (playing && played < part) g_underruns.fetch_add(1, std::memory_order_relaxed);
    SDL_memset(chunk + played, 0, (part - played) * sizeof(int16_t));
    SDL_memcpy(stream + done * sizeof(int16_t), chunk, part * sizeof(int16_t));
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
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
  if (id == 0) {
    std::string which = name ? std::string(" \"") + name + "\"" : "";
    ReportWaveProblem("cannot open the sound output" + which + ": " + SDL_GetError());
    return MMSYSERR_ALLOCATED;
  }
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
  if (reinterpret_cast<SdlOut*>(out) != &g_out || !g_out.open) return MMSYSERR_INVALHANDLE;
  *paused = g_out.paused;
  return MMSYSERR_NOERROR;
}

static void OutLock(WaveOut out) {
  if (reinterpret_cast<SdlOut*>(out) == &g_out && g_out.open) SDL_LockAudioDevice(g_out.id);
}

static void OutUnlock(WaveOut out) {
  if (reinterpret_cast<SdlOut*>(out) == &g_out && g_out.open) SDL_UnlockAudioDevice(g_out.id);
}

static bool OutLost(WaveOut out) { return reinterpret_cast<SdlOut*>(out) == &g_out && g_outLost.load(); }

void NoteSdlAudioDeviceRemoved(uint32_t which, bool capture) {
  if (capture) {
    NoteSdlCaptureRemoved(which);
    return;
  }
  if (!g_out.open || which != g_out.id || g_outLost.exchange(true)) return;
  std::fprintf(stderr, "zelvatro: the sound output device was lost; the program goes on without sound\n");
}

// --- Input (wave_sdl_input.cpp) ------------------------------------

static uint32_t InOpen(WaveIn* in, uint32_t device, const WaveFormat* format, Window notify) {
  if (!g_audioReady) return MMSYSERR_NODRIVER;
  return SdlInOpen(in, device, format, notify);
}

static const WaveBackend kSdlBackend = {
    OutDeviceCount, OutQueryFormat, OutOpen,   OutPrepare, OutUnprepare, OutWrite,
    OutPause,       OutRestart,     OutReset,  OutClose,   OutPosition,  OutLock,
    OutUnlock,      OutPaused,      InOpen,    SdlInPrepare, SdlInUnprepare, SdlInAddBuffer,
    SdlInStart,     SdlInStop,      SdlInReset, SdlInClose, SdlInStarted, SdlInHolds,
};

// --- Start, stop, list ------------------------------------------------------

// Mixers show the program by name.
static bool InitSdlAudio() {
  SDL_SetHint(SDL_HINT_APP_NAME, kProgramName);
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, kProgramName);
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

static bool StartSdlWave(const WaveOptions& options, std::string* error) {
  if (!options.fault.empty()) {
    *error = "--wave-fault needs the headless front end";
    return false;
  }
  std::vector<int16_t> mic;
  if (!options.micFile.empty() && !ReadMicFile(options.micFile, &mic, error)) return false;
  if (!options.recordFile.empty() && !OpenWaveRecording(options.recordFile, true, error))
    return false;
  SetSdlInputSource(std::move(mic));
  g_deviceName = options.deviceName;
  g_audioReady = InitSdlAudio();
  if (!g_audioReady) ReportWaveProblem(std::string("no sound: ") + SDL_GetError());
  g_out = SdlOut{};
  g_outLost = false;
  SetWaveBackend(&kSdlBackend);
  SetWaveOutLostQuery(OutLost);
  return true;
}

// The program has finished with its headers: nothing is handed back.
static void StopSdlWave() {
  DropSdlInput();
  if (g_out.open) {
    SDL_CloseAudioDevice(g_out.id);  // the callback has returned for good
    g_out = SdlOut{};
  }
  CloseWaveRecording();
  if (uint32_t n = g_underruns.exchange(0))
    std::fprintf(stderr, "zelvatro: sound output ran dry %u times\n", unsigned(n));
  if (g_audioReady && !SdlCaptureStuck()) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_audioReady = false;
}

static void ListDevices(int capture, const char* title) {
  std::printf("%s:\n", title);
  int count = SDL_GetNumAudioDevices(capture);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, capture);
    std::printf("  %s\n", name ? name : "(unnamed)");
  }
  if (count <= 0) std::printf("  (none listed)\n");
}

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

const WaveDriver kSdlWave = {StartSdlWave, StopSdlWave};
