// Web Audio wave devices: the shared device queues, played and recorded on
// the sound device's requests. The page is told when the output starts and
// stops sounding (so a paused program is not woken for samples) and when
// the input starts and stops recording (the microphone is asked for then).
#include "frontends/web/wave_web.h"

#include <emscripten.h>

#include <algorithm>

#include "platform/core/window.h"
#include "platform/wave/wave_backend.h"
#include "platform/wave/wave_queue.h"

namespace {

constexpr uint32_t kMaxRequest = 4096;

struct WebOut {
  bool open;
  bool paused;
  bool active;  // as last told to the page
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
int16_t g_chunk[kMaxRequest];

EM_JS(void, PageSetOutputActive, (int on), { ZelvatroPage.setOutputActive(on); });
EM_JS(void, PageSetCapture, (int on), { ZelvatroPage.setCapture(on); });
EM_JS(void, PageHandSamples, (const int16_t* samples, uint32_t count, uint32_t asked), {
  ZelvatroPage.handSamples(HEAP16.slice(samples >> 1, (samples >> 1) + count), asked);
});

WebOut* Out(WaveOut out) {
  if (reinterpret_cast<WebOut*>(out) != &g_out || !g_out.open) return nullptr;
  SettleOutput(&g_out.queue);
  return &g_out;
}

// The page's sound device asks for samples only while there is something to play.
void TellOutputState() {
  bool active = g_out.open && !g_out.paused && g_out.queue.play < g_out.queue.count;
  if (active == g_out.active) return;
  g_out.active = active;
  PageSetOutputActive(active);
}

template <typename Op>
uint32_t WithOut(WaveOut out, Op op) {
  WebOut* device = Out(out);
  if (!device) return MMSYSERR_INVALHANDLE;
  uint32_t result = op(device);
  TellOutputState();
  return result;
}

uint32_t OutDeviceCount() { return 1; }

uint32_t OutQueryFormat(uint32_t, const WaveFormat* format) {
  return IsSupportedWaveFormat(format) ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
}

uint32_t OutOpen(WaveOut* out, uint32_t, const WaveFormat* format, Window) {
  if (g_out.open) return MMSYSERR_ALLOCATED;
  if (!IsSupportedWaveFormat(format)) return WAVERR_BADFORMAT;
  g_out = WebOut{};
  g_out.open = true;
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
  return WithOut(out, [&](WebOut* d) { return QueueOutput(&d->queue, header); });
}
uint32_t OutPause(WaveOut out) {
  return WithOut(out, [](WebOut* d) { d->paused = true; return uint32_t(MMSYSERR_NOERROR); });
}
uint32_t OutRestart(WaveOut out) {
  return WithOut(out, [](WebOut* d) { d->paused = false; return uint32_t(MMSYSERR_NOERROR); });
}
uint32_t OutReset(WaveOut out) {
  return WithOut(out, [](WebOut* d) { ResetOutputQueue(&d->queue); return uint32_t(MMSYSERR_NOERROR); });
}
uint32_t OutClose(WaveOut out) {
  return WithOut(out, [](WebOut* d) {
    ResetOutputQueue(&d->queue);
    d->open = false;
    return uint32_t(MMSYSERR_NOERROR);
  });
}
uint32_t OutPosition(WaveOut out, uint64_t* samples) {
  return WithOut(out, [&](WebOut* d) { *samples = d->queue.position; return uint32_t(MMSYSERR_NOERROR); });
}
uint32_t OutPaused(WaveOut out, bool* paused) {
  return WithOut(out, [&](WebOut* d) { *paused = d->paused; return uint32_t(MMSYSERR_NOERROR); });
}
// One thread: the device never reads while the program writes.
void OutLock(WaveOut) {}
void OutUnlock(WaveOut) {}

// --- Input ----------------------------------------------------------------

bool InOk(WaveIn in) { return reinterpret_cast<WebIn*>(in) == &g_in && g_in.open; }

void Filled(void*, WaveHeader* header) {
  if (g_in.notify)
    PostMessage(g_in.notify, MM_WIM_DATA, reinterpret_cast<WParam>(&g_in),
                reinterpret_cast<LParam>(header));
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
bool InHolds(WaveIn in, const WaveHeader* header) {
  return InOk(in) && InputQueueHolds(&g_in.queue, header);
}

const WaveBackend kWebBackend = {
    OutDeviceCount, OutQueryFormat, OutOpen,     OutPrepare, OutUnprepare, OutWrite,
    OutPause,       OutRestart,     OutReset,    OutClose,   OutPosition,  OutLock,
    OutUnlock,      OutPaused,      InOpen,      InPrepare,  InUnprepare,  InAddBuffer,
    InStart,        InStop,         InReset,     InClose,    InStarted,    InHolds,
};

bool StartWebWave(const WaveOptions&, std::string*) {
  g_out = WebOut{};
  g_in = WebIn{};
  SetWaveBackend(&kWebBackend);
  return true;
}

// The program has finished with its headers: nothing is handed back.
void StopWebWave() {
  if (g_out.active) PageSetOutputActive(0);
  if (g_in.started) PageSetCapture(0);
  g_out = WebOut{};
  g_in = WebIn{};
}

}  // namespace

const WaveDriver kWebWave = {StartWebWave, StopWebWave};

void WebWaveNeedSamples(uint32_t count) {
  count = std::min(count, kMaxRequest);
  uint32_t played = 0;
  if (g_out.open && !g_out.paused) {
    played = uint32_t(PlayOutput(&g_out.queue, g_chunk, count));
    SettleOutput(&g_out.queue);
  }
  PageHandSamples(g_chunk, played, count);
  TellOutputState();
}

void WebWaveRecorded(const int16_t* samples, uint32_t count) {
  if (g_in.open && g_in.started) RecordInput(&g_in.queue, samples, count, Filled, nullptr);
}
