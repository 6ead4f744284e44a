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

struct WebOut : WaveOutDevice {
  bool changed;  // since the device was last told
  int epoch;     // counts resets: the device's reports of an older one are stale
};

WebOut g_out;
WaveInDevice g_in;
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

// Every call that can change what plays marks the output changed.
void OutEnd(WaveOutChange change) {
  if (change != WaveOutChange::None) g_out.changed = true;
  if (change == WaveOutChange::Reset) ++g_out.epoch;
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
  *out = &g_out;
  return MMSYSERR_NOERROR;
}

// One thread, and the device holds its own copy: a rewrite is handed over
// once the program is done with the step that made it.
void OutUnlock() {
  if (g_out.open) g_out.changed = true;
}

// --- Input ----------------------------------------------------------------

uint32_t InOpen(WaveIn* in, uint32_t, const WaveFormat* format, Window notify) {
  if (g_in.open) return MMSYSERR_ALLOCATED;
  if (!IsSupportedWaveFormat(format)) return WAVERR_BADFORMAT;
  g_in = WaveInDevice{};
  g_in.open = true;
  g_in.notify = notify;
  ClearInputQueue(&g_in.queue);
  *in = &g_in;
  return MMSYSERR_NOERROR;
}

// A reset's returns are posted before it returns.
void InSetStarted(bool started, bool reset) {
  if (started != g_in.started) PageSetCapture(started);
  g_in.started = started;
  if (reset) ResetInputQueue(&g_in.queue, PostWaveInData, &g_in);
}

const WaveBackend kWebBackend = {
    .out = &g_out,
    .in = &g_in,
    .outOpen = OutOpen,
    .outBegin = FollowDevice,
    .outEnd = OutEnd,
    .outUnlock = OutUnlock,
    .inOpen = InOpen,
    .inSetStarted = InSetStarted,
};

// The device's reports of an earlier run are stale as well.
void ForgetDevices() {
  int epoch = g_out.epoch;
  g_out = WebOut{};
  g_out.epoch = epoch;
  g_in = WaveInDevice{};
}

bool StartWebWave(const WaveOptions&, std::string*) {
  ForgetDevices();
  SetWaveBackend(&kWebBackend);
  return true;
}

// The program has finished with its headers: nothing is handed back.
void StopWebWave() {
  PageSetOutput(g_out.epoch, 0, 0, g_ahead, 0, 0, 0, 0);
  if (g_in.started) PageSetCapture(0);
  ForgetDevices();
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
  if (g_in.open && g_in.started) RecordInput(&g_in.queue, samples, count, PostWaveInData, &g_in);
}
