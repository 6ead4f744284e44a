// Web Audio wave devices. The page's sound device plays the output by itself:
// after every change of the chain (a write, a rewrite of the loop, pause,
// restart, reset) the device is handed what the chain plays from there (for
// the program's loop: one buffer's samples, repeated) and plays it at its
// own position, which it reports back; the chain here follows that position.
// So a busy page can delay a change but never starve the sound. The page is
// told when the input starts and stops recording (the microphone is asked
// for then).
#include "frontends/web/wave_web.h"

#include <emscripten.h>

#include <algorithm>

#include "platform/core/window.h"
#include "platform/wave/wave_backend.h"
#include "platform/wave/wave_queue.h"

namespace {

// The longest period handed over whole: a pass of the program's five loop
// buffers, should they ever differ.
constexpr uint32_t kMaxAhead = 5 * 16384;

struct WebOut {
  bool open;
  bool paused;
  bool changed;  // since the device was last told
  int epoch;     // counts resets: the device's reports of an older one are stale
  OutputQueue queue;
};

struct WebIn {
  bool open;
  bool started;
  Window notify;
  InputQueue queue;
};

WebOut g_out;
WebIn g_in;
int16_t g_ahead[kMaxAhead];

// The bodies below are JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(void, PageSetCapture, (int on), { ZelvatroPage.setCapture(on); });
EM_JS(double, PagePlayed, (int epoch), { return ZelvatroPage.played(epoch); });
EM_JS(void, PageSetOutput, (int epoch, int run, double from, const int16_t* samples, uint32_t count,
                            uint32_t period, double span, int more), {
  ZelvatroPage.setOutput({
    epoch, run: run !== 0, from, period, span, more: more !== 0,
    samples: HEAP16.slice(samples >> 1, (samples >> 1) + count),
  });
});
// clang-format on

// The chain catches up with what the device has played.
void FollowDevice() {
  double played = PagePlayed(g_out.epoch);
  if (played > double(g_out.queue.position))
    PlayOutput(&g_out.queue, nullptr, uint64_t(played) - g_out.queue.position);
  SettleOutput(&g_out.queue);
}

WebOut* Out(WaveOut out) {
  if (reinterpret_cast<WebOut*>(out) != &g_out || !g_out.open) return nullptr;
  FollowDevice();
  return &g_out;
}

template <typename Op>
uint32_t WithOut(WaveOut out, Op op) {
  WebOut* device = Out(out);
  if (!device) return MMSYSERR_INVALHANDLE;
  return op(device);
}

// Every call that can change what plays marks the output changed.
template <typename Op>
uint32_t ChangeOut(WaveOut out, Op op) {
  return WithOut(out, [&](WebOut* d) {
    d->changed = true;
    return op(d);
  });
}

uint32_t OutDeviceCount() { return 1; }

uint32_t OutQueryFormat(uint32_t, const WaveFormat* format) {
  return IsSupportedWaveFormat(format) ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
}

uint32_t OutOpen(WaveOut* out, uint32_t, const WaveFormat* format, Window) {
  if (g_out.open) return MMSYSERR_ALLOCATED;
  if (!IsSupportedWaveFormat(format)) return WAVERR_BADFORMAT;
  int epoch = g_out.epoch + 1;
  g_out = WebOut{};
  g_out.open = true;
  g_out.changed = true;
  g_out.epoch = epoch;
  ClearOutputQueue(&g_out.queue);
  *out = reinterpret_cast<WaveOut>(&g_out);
  return MMSYSERR_NOERROR;
}

uint32_t OutPrepare(WaveOut out, WaveHeader* header) {
  return WithOut(out, [&](WebOut*) { return PrepareWaveHeader(header); });
}
uint32_t OutUnprepare(WaveOut out, WaveHeader* header) {
  return WithOut(out, [&](WebOut*) { return UnprepareWaveHeader(header); });
}
uint32_t OutWrite(WaveOut out, WaveHeader* header) {
  return ChangeOut(out, [&](WebOut* d) { return QueueOutput(&d->queue, header); });
}
uint32_t OutPause(WaveOut out) {
  return ChangeOut(out, [](WebOut* d) {
    d->paused = true;
    return uint32_t(MMSYSERR_NOERROR);
  });
}
uint32_t OutRestart(WaveOut out) {
  return ChangeOut(out, [](WebOut* d) {
    d->paused = false;
    return uint32_t(MMSYSERR_NOERROR);
  });
}
uint32_t OutReset(WaveOut out) {
  return ChangeOut(out, [](WebOut* d) {
    ResetOutputQueue(&d->queue);
    ++d->epoch;
    return uint32_t(MMSYSERR_NOERROR);
  });
}
uint32_t OutClose(WaveOut out) {
  return ChangeOut(out, [](WebOut* d) {
    ResetOutputQueue(&d->queue);
    d->open = false;
    return uint32_t(MMSYSERR_NOERROR);
  });
}
uint32_t OutPosition(WaveOut out, uint64_t* samples) {
  return WithOut(out, [&](WebOut* d) {
    *samples = d->queue.position;
    return uint32_t(MMSYSERR_NOERROR);
  });
}
uint32_t OutPaused(WaveOut out, bool* paused) {
  return WithOut(out, [&](WebOut* d) {
    *paused = d->paused;
    return uint32_t(MMSYSERR_NOERROR);
  });
}
// One thread, and the device holds its own copy: a rewrite is handed over
// once the program is done with the step that made it.
void OutLock(WaveOut) {}
void OutUnlock(WaveOut out) {
  if (reinterpret_cast<WebOut*>(out) == &g_out && g_out.open) g_out.changed = true;
}

// --- Input ----------------------------------------------------------------

bool InOk(WaveIn in) { return reinterpret_cast<WebIn*>(in) == &g_in && g_in.open; }

void Filled(void*, WaveHeader* header) {
  if (g_in.notify)
    PostMessage(g_in.notify, MM_WIM_DATA, reinterpret_cast<WParam>(&g_in), reinterpret_cast<LParam>(header));
}

uint32_t InOpen(WaveIn* in, uint32_t, const WaveFormat* format, Window notify) {
  if (g_in.open) return MMSYSERR_ALLOCATED;
  if (!IsSupportedWaveFormat(format)) return WAVERR_BADFORMAT;
  g_in = WebIn{};
  g_in.open = true;
  g_in.notify = notify;
  ClearInputQueue(&g_in.queue);
  *in = reinterpret_cast<WaveIn>(&g_in);
  return MMSYSERR_NOERROR;
}

uint32_t InPrepare(WaveIn in, WaveHeader* header) {
  return InOk(in) ? PrepareWaveHeader(header) : MMSYSERR_INVALHANDLE;
}
uint32_t InUnprepare(WaveIn in, WaveHeader* header) {
  return InOk(in) ? UnprepareWaveHeader(header) : MMSYSERR_INVALHANDLE;
}
uint32_t InAddBuffer(WaveIn in, WaveHeader* header) {
  return InOk(in) ? QueueInput(&g_in.queue, header) : MMSYSERR_INVALHANDLE;
}

// A reset's returns are posted before it returns.
uint32_t SetStarted(WaveIn in, bool started, bool reset) {
  if (!InOk(in)) return MMSYSERR_INVALHANDLE;
  if (started != g_in.started) PageSetCapture(started);
  g_in.started = started;
  if (reset) ResetInputQueue(&g_in.queue, Filled, nullptr);
  return MMSYSERR_NOERROR;
}

uint32_t InStart(WaveIn in) { return SetStarted(in, true, false); }
uint32_t InStop(WaveIn in) { return SetStarted(in, false, false); }
uint32_t InReset(WaveIn in) { return SetStarted(in, false, true); }
uint32_t InClose(WaveIn in) {
  uint32_t result = SetStarted(in, false, true);
  if (result == MMSYSERR_NOERROR) g_in.open = false;
  return result;
}
uint32_t InStarted(WaveIn in, bool* started) {
  if (!InOk(in)) return MMSYSERR_INVALHANDLE;
  *started = g_in.started;
  return MMSYSERR_NOERROR;
}
bool InHolds(WaveIn in, const WaveHeader* header) { return InOk(in) && InputQueueHolds(&g_in.queue, header); }

const WaveBackend kWebBackend = {
    .outDeviceCount = OutDeviceCount,
    .outQueryFormat = OutQueryFormat,
    .outOpen = OutOpen,
    .outPrepare = OutPrepare,
    .outUnprepare = OutUnprepare,
    .outWrite = OutWrite,
    .outPause = OutPause,
    .outRestart = OutRestart,
    .outReset = OutReset,
    .outClose = OutClose,
    .outPosition = OutPosition,
    .outLock = OutLock,
    .outUnlock = OutUnlock,
    .outPaused = OutPaused,
    .inOpen = InOpen,
    .inPrepare = InPrepare,
    .inUnprepare = InUnprepare,
    .inAddBuffer = InAddBuffer,
    .inStart = InStart,
    .inStop = InStop,
    .inReset = InReset,
    .inClose = InClose,
    .inStarted = InStarted,
    .inHolds = InHolds,
};

bool StartWebWave(const WaveOptions&, std::string*) {
  g_out = WebOut{0, false, false, g_out.epoch, {}};
  g_in = WebIn{};
  SetWaveBackend(&kWebBackend);
  return true;
}

// The program has finished with its headers: nothing is handed back.
void StopWebWave() {
  PageSetOutput(g_out.epoch, 0, 0, g_ahead, 0, 0, 0, 0);
  if (g_in.started) PageSetCapture(0);
  g_out = WebOut{0, false, false, g_out.epoch, {}};
  g_in = WebIn{};
}

}  // namespace

const WaveDriver kWebWave = {StartWebWave, StopWebWave};

void WebWaveFlushOutput() {
  if (!g_out.changed) return;
  g_out.changed = false;
  if (g_out.open) FollowDevice();
  bool run = g_out.open && !g_out.paused && g_out.queue.play < g_out.queue.count;
  OutputAhead ahead{0, 0, 0, false};
  if (run) ahead = LookAheadOutput(&g_out.queue, g_ahead, kMaxAhead);
  PageSetOutput(g_out.epoch, run, double(g_out.queue.position), g_ahead, ahead.rendered, ahead.period,
                double(ahead.span), ahead.more);
}

void WebWaveNeedSamples() {
  g_out.changed = true;
  WebWaveFlushOutput();
}

void WebWaveRecorded(const int16_t* samples, uint32_t count) {
  if (g_in.open && g_in.started) RecordInput(&g_in.queue, samples, count, Filled, nullptr);
}
