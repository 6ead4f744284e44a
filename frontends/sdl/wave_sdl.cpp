// SDL2 wave devices, output side. The program's output device is ours: its
// queue lives under g_outMutex, shared by the GUI thread's calls and SDL's
// device callback. Underneath, an SDL device is open only while the loop
// plays: Pause closes it and Restart opens a fresh one, which the server
// sounds at once (sooner than a stream kept warm with silence), and an idle
// program costs neither it nor the server anything. The supervisor thread
// opens and closes those devices through the audio call thread, so a
// stalled server never holds up the GUI thread; it also notices a device
// that was lost or stopped calling back, records silence while the output
// is gone (the recording's clock stays true to the run) and reconnects as
// soon as a device opens again. The input side is in wave_sdl_input.cpp.
#include "frontends/sdl/wave_sdl.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/wave/wave_mic.h"
#include "platform/wave/wave_queue.h"
#include "platform/wave/wave_record.h"
#include "frontends/sdl/sdl_audio_calls.h"
#include "frontends/sdl/wave_sdl_input.h"

using SteadyClock = std::chrono::steady_clock;

// 23 ms per callback: a rewrite of the loop is heard well within 50 ms.
constexpr uint16_t kDeviceSamples = 512;
constexpr char kProgramName[] = "Zelvatro";
// A server that takes longer to start SDL's audio or open a device does not answer.
constexpr auto kAnswerWait = std::chrono::seconds(3);
constexpr auto kCloseWait = std::chrono::milliseconds(500);
// A playing device silent for this long has lost its server (or the server
// stalled); an idle null sink asks for data only every 2 s.
constexpr auto kSilentFor = std::chrono::milliseconds(3000);
constexpr auto kRetryEvery = std::chrono::milliseconds(1000);
constexpr auto kSilencePeriod = std::chrono::milliseconds(25);

// open: the program's handle.
struct SdlOut : WaveOutDevice {
  // The SDL device playing for us: its serial (the callback's user data), 0 for none.
  uint64_t serial;
  SDL_AudioDeviceID id;
  SteadyClock::time_point lastCall;
  // An open on its way (serial), and what the last one that ended gave.
  uint64_t opening;
  SteadyClock::time_point openingSince;
  uint64_t openedSerial;
  SDL_AudioDeviceID openedId;
  std::string openError;
  bool callerWaits;  // OutOpen takes what the open gives
  // The output is gone (the server died or stalled): nothing plays, the
  // position stands still, and while the loop should play the recording
  // gets silence, from silenceSince on.
  bool lost;
  bool lostSeen;  // by the callback or SDL's removal event
  bool silenceRunning;
  SteadyClock::time_point silenceSince;
  uint64_t silenceWritten;
  SteadyClock::time_point nextRetry;
  bool quit;
};

static bool g_audioReady = false;
static std::string g_deviceName;
static SdlOut g_out;
static std::mutex g_outMutex;
static std::condition_variable g_outWake;
static std::thread g_supervisor;
static uint64_t g_serials = 0;
// Callbacks that found the loop playing but could not fill the device buffer
// (the chain ran out): heard as a gap, so it is reported at the end.
static std::atomic<uint32_t> g_underruns{0};

static SDL_AudioSpec DeviceSpec(SDL_AudioCallback callback, void* user) {
  SDL_AudioSpec spec{};
  spec.freq = int(kWaveRate);
  spec.format = AUDIO_S16SYS;
  spec.channels = 1;
  spec.samples = kDeviceSamples;
  spec.callback = callback;
  spec.userdata = user;
  return spec;
}

// --- The device callback ------------------------------------------------

static void PlayInto(Uint8* stream, size_t wanted) {
  int16_t chunk[kDeviceSamples];
  for (size_t done = 0; done < wanted;) {
    size_t part = std::min<size_t>(wanted - done, kDeviceSamples);
    bool playing = g_out.queue.count > 0;
    size_t played = size_t(PlayOutput(&g_out.queue, chunk, part));
    if (playing && played < part) g_underruns.fetch_add(1, std::memory_order_relaxed);
    SDL_memset(chunk + played, 0, (part - played) * sizeof(int16_t));
    SDL_memcpy(stream + done * sizeof(int16_t), chunk, part * sizeof(int16_t));
    RecordPlayedSamples(chunk, played);
    done += part;
  }
}

// Only the device playing for us plays, and only while it still has its server.
static void PlayCallback(void* user, Uint8* stream, int length) {
  std::lock_guard<std::mutex> lock(g_outMutex);
  bool ours = uint64_t(uintptr_t(user)) == g_out.serial && g_out.open && !g_out.lost;
  if (ours && SDL_GetAudioDeviceStatus(g_out.id) == SDL_AUDIO_STOPPED) {
    g_out.lostSeen = true;  // SDL now only pretends to play
    g_outWake.notify_one();
    ours = false;
  }
  if (ours) g_out.lastCall = SteadyClock::now();
  if (!ours || g_out.paused) {
    SDL_memset(stream, 0, size_t(length));
    return;
  }
  PlayInto(stream, size_t(length) / sizeof(int16_t));
}

// --- SDL devices, on the audio call thread --------------------------------

static void CloseLater(SDL_AudioDeviceID id) { CloseSdlAudioDevice(id, false); }

// Under g_outMutex: an open of a new device, which starts playing at once
// (silence until it is taken as ours).
static void StartOpen() {
  uint64_t serial = ++g_serials;
  g_out.opening = serial;
  g_out.openingSince = SteadyClock::now();
  PostSdlAudioCall([serial] {
    SDL_AudioSpec want = DeviceSpec(PlayCallback, reinterpret_cast<void*>(uintptr_t(serial))), have;
    const char* name = g_deviceName.empty() ? nullptr : g_deviceName.c_str();
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    // A driver of one device only (SDL's dummy) opens it again once the last close has ended.
    if (!id && FinishSdlAudioCloses(kCloseWait, true)) id = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    std::string error = id ? "" : SDL_GetError();
    if (id) SDL_PauseAudioDevice(id, 0);
    std::lock_guard<std::mutex> lock(g_outMutex);
    if (g_out.opening != serial) {
      if (id) CloseLater(id);  // given up on
      return;
    }
    g_out.opening = 0;
    g_out.openedSerial = serial;
    g_out.openedId = id;
    g_out.openError = error;
    g_outWake.notify_all();
  });
}

// --- The supervisor -------------------------------------------------------

// What the supervisor has to say, printed once it has let go of the lock
// (standard error may be a pipe that blocks).
static std::vector<std::string> g_notes;

static void Note(const std::string& line) { g_notes.push_back("zelvatro: " + line + "\n"); }

static void MarkLost(SteadyClock::time_point since) {
  if (g_out.serial) CloseLater(g_out.id);
  g_out.serial = 0;
  g_out.lostSeen = false;
  if (g_out.lost) return;
  g_out.lost = true;
  g_out.silenceRunning = !g_out.paused;
  g_out.silenceSince = since;
  g_out.silenceWritten = 0;
  g_out.nextRetry = SteadyClock::now() + kRetryEvery;
  Note("the sound output device was lost; the program goes on without sound");
}

// The end of an open: the device becomes ours, or the output is lost.
static void TakeOpened(SteadyClock::time_point now) {
  uint64_t serial = g_out.openedSerial;
  SDL_AudioDeviceID id = g_out.openedId;
  g_out.openedSerial = 0;
  if (!g_out.open) {
    if (id) CloseLater(id);
    return;
  }
  if (!id) {
    if (!g_out.lost) Note("cannot open the sound output: " + g_out.openError);
    MarkLost(now);
    return;
  }
  if (g_out.lost) Note("the sound output device is back");
  g_out.lost = false;
  g_out.silenceRunning = false;
  g_out.serial = serial;
  g_out.id = id;
  g_out.lastCall = now;
}

// The silence of a gone output, in real time, as the device would have played it.
static void RecordSilence(SteadyClock::time_point now) {
  static const int16_t zeros[kDeviceSamples] = {};
  auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - g_out.silenceSince);
  uint64_t due = uint64_t(std::max<int64_t>(elapsed.count(), 0)) * kWaveRate / 1000000;
  for (; g_out.silenceWritten < due;) {
    size_t part = size_t(std::min<uint64_t>(due - g_out.silenceWritten, kDeviceSamples));
    RecordPlayedSamples(zeros, part);
    g_out.silenceWritten += part;
  }
}

// One look at the state; returns when to look again.
static SteadyClock::time_point Supervise(SteadyClock::time_point now) {
  bool wanted = g_out.open && !g_out.paused;
  if (g_out.openedSerial && !g_out.callerWaits) TakeOpened(now);
  if (g_out.serial && g_out.lostSeen) MarkLost(now);
  if (g_out.serial && wanted && now - g_out.lastCall > kSilentFor) MarkLost(g_out.lastCall);
  if (g_out.opening && wanted && !g_out.lost && now - g_out.openingSince > kAnswerWait)
    MarkLost(g_out.openingSince);
  if (g_out.serial && !wanted) {
    CloseLater(g_out.id);
    g_out.serial = 0;
  }
  bool retry = g_out.lost && now >= g_out.nextRetry;
  if (g_out.open && !g_out.serial && !g_out.opening && ((wanted && !g_out.lost) || retry)) {
    StartOpen();
    if (g_out.lost) g_out.nextRetry = now + kRetryEvery;
  }
  bool silent = g_out.lost && wanted;
  if (silent && !g_out.silenceRunning) {
    g_out.silenceSince = now;
    g_out.silenceWritten = 0;
  }
  g_out.silenceRunning = silent;
  if (silent) RecordSilence(now);

  auto next = SteadyClock::time_point::max();
  if (g_out.serial && wanted) next = std::min(next, g_out.lastCall + kSilentFor);
  if (g_out.opening && wanted) next = std::min(next, g_out.openingSince + kAnswerWait);
  if (g_out.lost && g_out.open) next = std::min(next, g_out.nextRetry);
  if (silent) next = std::min(next, now + kSilencePeriod);
  return next;
}

static void SupervisorLoop() {
  std::unique_lock<std::mutex> lock(g_outMutex);
  for (;;) {
    SteadyClock::time_point next = Supervise(SteadyClock::now());
    if (!g_notes.empty()) {
      std::vector<std::string> notes;
      notes.swap(g_notes);
      lock.unlock();
      for (const std::string& line : notes) std::fputs(line.c_str(), stderr);
      lock.lock();
      continue;
    }
    if (g_out.quit) return;
    if (next == SteadyClock::time_point::max())
      g_outWake.wait(lock);
    else
      g_outWake.wait_until(lock, next);
  }
}

// --- The program's calls (GUI thread) ---------------------------------------

static uint32_t OutDeviceCount() { return g_audioReady ? 1 : 0; }  // the reason went out at start

// The first device is opened here, so a device that cannot be opened fails
// the open itself; it closes again as soon as the program pauses.
static uint32_t OutOpen(WaveOut* out, uint32_t, const WaveFormat* format, Window) {
  std::unique_lock<std::mutex> lock(g_outMutex);
  if (g_out.open) return MMSYSERR_ALLOCATED;
  if (!IsSupportedWaveFormat(format)) return WAVERR_BADFORMAT;
  if (g_out.opening) return MMSYSERR_ALLOCATED;  // the last one never answered
  StartOpen();
  uint64_t serial = g_out.opening;
  g_out.callerWaits = true;
  bool ended = g_outWake.wait_for(lock, kAnswerWait, [&] { return g_out.openedSerial == serial; });
  g_out.callerWaits = false;
  std::string which = g_deviceName.empty() ? "" : " \"" + g_deviceName + "\"";
  if (!ended) {
    g_out.opening = 0;  // a late device is closed again
    lock.unlock();
    ReportWaveProblem("cannot open the sound output" + which + ": the sound server does not answer");
    return MMSYSERR_ALLOCATED;
  }
  g_out.openedSerial = 0;
  if (!g_out.openedId) {
    std::string error = g_out.openError;
    lock.unlock();
    ReportWaveProblem("cannot open the sound output" + which + ": " + error);
    return MMSYSERR_ALLOCATED;
  }
  g_out.open = true;
  g_out.paused = false;
  g_out.lost = false;
  g_out.serial = serial;
  g_out.id = g_out.openedId;
  g_out.lastCall = SteadyClock::now();
  ClearOutputQueue(&g_out.queue);
  *out = &g_out;
  return MMSYSERR_NOERROR;
}

// A GUI-side call runs under the output lock.
static void OutBegin() {
  g_outMutex.lock();
  SettleOutput(&g_out.queue);
}

// The supervisor opens or closes the device underneath; a closed output's
// device closes on the audio call thread, and from then on the callback
// plays and records nothing.
static void OutEnd(WaveOutChange change) {
  g_outMutex.unlock();
  if (change == WaveOutChange::Paused || change == WaveOutChange::Closed) g_outWake.notify_all();
}

static void OutLock() { g_outMutex.lock(); }
static void OutUnlock() { g_outMutex.unlock(); }

static bool OutLost() {
  std::lock_guard<std::mutex> lock(g_outMutex);
  return g_out.open && g_out.lost;
}

void NoteSdlAudioDeviceRemoved(uint32_t which, bool capture) {
  if (capture) {
    NoteSdlCaptureRemoved(which);
    return;
  }
  std::lock_guard<std::mutex> lock(g_outMutex);
  if (!g_out.serial || which != g_out.id) return;
  g_out.lostSeen = true;
  g_outWake.notify_all();
}

// --- Input (wave_sdl_input.cpp) ------------------------------------

static uint32_t InOpen(WaveIn* in, uint32_t device, const WaveFormat* format, Window notify) {
  if (!g_audioReady) return MMSYSERR_NODRIVER;
  return SdlInOpen(in, device, format, notify);
}

static const WaveBackend kSdlBackend = {
    .out = &g_out,
    .in = SdlInputDevice(),
    .outDeviceCount = OutDeviceCount,
    .outOpen = OutOpen,
    .outBegin = OutBegin,
    .outEnd = OutEnd,
    .outLock = OutLock,
    .outUnlock = OutUnlock,
    .outLost = OutLost,
    .inOpen = InOpen,
    .inBegin = SdlInBegin,
    .inEnd = SdlInEnd,
    .inSetStarted = SdlInSetStarted,
    .inClose = DropSdlInput,
};

// --- Start, stop, list ------------------------------------------------------

// Mixers show the program by name. On the audio call thread: a stalled
// server holds SDL's start without limit.
static bool InitSdlAudio(std::string* error) {
  auto result = std::make_shared<std::pair<bool, std::string>>(false, "");
  bool answered = RunSdlAudioCall(
      [result] {
        SDL_SetHint(SDL_HINT_APP_NAME, kProgramName);
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, kProgramName);
        result->first = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!result->first) result->second = SDL_GetError();
      },
      kAnswerWait);
  if (!answered) {
    *error = "the sound server does not answer";
    return false;
  }
  *error = result->second;
  return result->first;
}

static bool StartSdlWave(const WaveOptions& options, std::string* error) {
  if (!options.fault.empty()) {
    *error = "--wave-fault needs the headless front end";
    return false;
  }
  std::vector<int16_t> mic;
  if (!options.micFile.empty() && !ReadMicFile(options.micFile, &mic, error)) return false;
  if (!options.recordFile.empty() && !OpenWaveRecording(options.recordFile, true, error)) return false;
  SetSdlInputSource(std::move(mic));
  g_deviceName = options.deviceName;
  std::string reason;
  g_audioReady = InitSdlAudio(&reason);
  if (!g_audioReady) ReportWaveProblem("no sound: " + reason);
  {
    std::lock_guard<std::mutex> lock(g_outMutex);
    g_out = SdlOut{};
    g_notes.clear();
  }
  g_supervisor = std::thread(SupervisorLoop);
  SetWaveBackend(&kSdlBackend);
  return true;
}

// The program has finished with its headers: nothing is handed back. Every
// wait on the server is bounded; what does not close is left behind.
static void StopSdlWave() {
  DropSdlInput();
  {
    std::lock_guard<std::mutex> lock(g_outMutex);
    g_out.open = false;
    g_out.quit = true;
  }
  g_outWake.notify_all();
  if (g_supervisor.joinable()) g_supervisor.join();
  bool closed = FinishSdlAudioCloses(kCloseWait);
  if (!closed)
    std::fprintf(stderr,
                 "zelvatro: a sound device stopped responding and does not close; it is left behind\n");
  CloseWaveRecording();
  if (uint32_t n = g_underruns.exchange(0))
    std::fprintf(stderr, "zelvatro: sound output ran dry %u times\n", unsigned(n));
  // Shutting down closes what is still open, which would wait again.
  if (g_audioReady && closed && !SdlAudioCallsStuck())
    RunSdlAudioCall([] { SDL_QuitSubSystem(SDL_INIT_AUDIO); }, kCloseWait);
  StopSdlAudioCalls();
  g_audioReady = false;
}

static void ListDevices(std::string* text, int capture, const char* title) {
  *text += std::string(title) + ":\n";
  int count = SDL_GetNumAudioDevices(capture);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, capture);
    *text += std::string("  ") + (name ? name : "(unnamed)") + "\n";
  }
  if (count <= 0) *text += "  (none listed)\n";
}

int ListSdlAudioDevices() {
  std::string error;
  if (!InitSdlAudio(&error)) {
    std::fprintf(stderr, "zelvatro: no sound: %s\n", error.c_str());
    StopSdlAudioCalls();
    return 1;
  }
  auto text = std::make_shared<std::string>();
  bool answered = RunSdlAudioCall(
      [text] {
        *text = std::string("Audio driver: ") + SDL_GetCurrentAudioDriver() + "\n";
        ListDevices(text.get(), 0, "Output devices");
        ListDevices(text.get(), 1, "Capture devices");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
      },
      kAnswerWait);
  StopSdlAudioCalls();
  if (!answered) {
    std::fprintf(stderr, "zelvatro: no sound: the sound server does not answer\n");
    return 1;
  }
  std::fputs(text->c_str(), stdout);
  return 0;
}

const WaveDriver kSdlWave = {StartSdlWave, StopSdlWave};
