// Virtual devices: everything runs on the GUI thread. Each call first brings
// the device up to the clock's present, so what has played or been recorded
// is exact at every call, and the clock client posts MM_WIM_DATA at the very
// millisecond a buffer fills.
#include "platform/wave/wave_virtual.h"

#include <algorithm>

#include "platform/core/clock.h"
#include "platform/wave/wave_mic.h"
#include "platform/wave/wave_queue.h"
#include "platform/wave/wave_record.h"
#include "platform/core/window.h"

constexpr uint64_t kMsPerSecond = 1000;
constexpr size_t kChunkSamples = 4096;

// Samples due over elapsed milliseconds, carrying the fraction exactly.
struct SampleClock {
  uint64_t lastMs;
  uint64_t carry;  // thousandths of a sample
};

struct VirtualOut : WaveOutDevice {
  SampleClock clock;
  int writesSinceReset;
  int prepares;
};

struct VirtualIn : WaveInDevice {
  SampleClock clock;
  int adds;
};

static VirtualOut g_out;
static VirtualIn g_in;
static VirtualWaveFaults g_faults;
static std::vector<int16_t> g_mic;
static size_t g_micAt = 0;
static WaveTapFn g_tap = nullptr;
static void* g_tapContext = nullptr;

static uint64_t Elapse(SampleClock* clock, uint64_t now) {
  if (now < clock->lastMs) clock->lastMs = now;  // the clock was started again
  if (now == clock->lastMs) return 0;
  uint64_t scaled = (now - clock->lastMs) * kWaveRate + clock->carry;
  clock->lastMs = now;
  clock->carry = scaled % kMsPerSecond;
  return scaled / kMsPerSecond;
}

// A paused or stopped device lets time pass without it counting.
static void Idle(SampleClock* clock, uint64_t now) { clock->lastMs = now; }

static void StartSampleClock(SampleClock* clock) { *clock = SampleClock{ClockNow(), 0}; }

// --- Output -------------------------------------------------------------

static void PlayInto(uint64_t samples) {
  if (!g_tap && !IsWaveRecording()) {
    PlayOutput(&g_out.queue, nullptr, samples);
    return;
  }
  static int16_t chunk[kChunkSamples];
  while (samples > 0) {
    uint64_t played = PlayOutput(&g_out.queue, chunk, std::min<uint64_t>(samples, kChunkSamples));
    if (played == 0) return;
    RecordPlayedSamples(chunk, size_t(played));
    if (g_tap) g_tap(chunk, size_t(played), g_tapContext);
    samples -= played;
  }
}

static void CatchUpOutput(uint64_t now) {
  if (!g_out.open) return;
  if (g_out.paused) return Idle(&g_out.clock, now);
  uint64_t due = Elapse(&g_out.clock, now);
  if (due > 0) PlayInto(due);
}

// Every call sees the device at the clock's present.
static void OutBegin() {
  CatchUpOutput(ClockNow());
  SettleOutput(&g_out.queue);
}

static void OutEnd(WaveOutChange change) {
  if (change == WaveOutChange::Reset) g_out.writesSinceReset = 0;
}

static uint32_t OutDeviceCount() {
  if (!g_faults.noOutputDevice) return 1;
  ReportWaveProblem("no sound output device (wave fault no-output-device)");
  return 0;
}

static uint32_t OutQueryFormat(uint32_t, const WaveFormat* format) {
  if (g_faults.noFormat)
    ReportWaveProblem("no sound output plays 22050 Hz 16-bit mono (wave fault no-format)");
  if (g_faults.noFormat || !IsSupportedWaveFormat(format)) return WAVERR_BADFORMAT;
  return MMSYSERR_NOERROR;
}

static uint32_t OutOpen(WaveOut* out, uint32_t, const WaveFormat* format, Window) {
  if (g_faults.openFails) ReportWaveProblem("cannot open the sound output (wave fault open-fails)");
  if (g_faults.openFails || g_out.open) return MMSYSERR_ALLOCATED;
  if (g_faults.noFormat || !IsSupportedWaveFormat(format)) return WAVERR_BADFORMAT;
  g_out = VirtualOut{};
  g_out.open = true;
  ClearOutputQueue(&g_out.queue);
  StartSampleClock(&g_out.clock);
  *out = &g_out;
  return MMSYSERR_NOERROR;
}

// What played before a rewrite played the old samples.
static void OutLock() {
  if (g_out.open) OutBegin();
}

// --- Input --------------------------------------------------------------

// The mic file's next samples, then silence.
static void RecordFromSource(uint64_t samples) {
  WaveInDevice* in = &g_in;
  uint64_t fromFile = std::min<uint64_t>(samples, g_mic.size() - g_micAt);
  RecordInput(&g_in.queue, g_mic.data() + g_micAt, fromFile, PostWaveInData, in);
  g_micAt += size_t(fromFile);
  if (samples > fromFile) RecordInput(&g_in.queue, nullptr, samples - fromFile, PostWaveInData, in);
}

static void CatchUpInput(uint64_t now) {
  if (!g_in.open) return;
  if (!g_in.started) return Idle(&g_in.clock, now);
  uint64_t due = Elapse(&g_in.clock, now);
  if (due > 0) RecordFromSource(due);
}

static void InBegin() { CatchUpInput(ClockNow()); }

static uint32_t InOpen(WaveIn* in, uint32_t, const WaveFormat* format, Window notify) {
  if (g_faults.inOpenFails) ReportWaveProblem("cannot open the sound input (wave fault in-open-fails)");
  if (g_faults.inOpenFails || g_in.open) return MMSYSERR_ALLOCATED;
  if (!IsSupportedWaveFormat(format)) return WAVERR_BADFORMAT;
  g_in = VirtualIn{};
  g_in.open = true;
  g_in.notify = notify;
  ClearInputQueue(&g_in.queue);
  StartSampleClock(&g_in.clock);
  *in = &g_in;
  return MMSYSERR_NOERROR;
}

static void InSetStarted(bool started, bool reset) {
  InBegin();
  g_in.started = started;
  if (reset) ResetInputQueue(&g_in.queue, PostWaveInData, static_cast<WaveInDevice*>(&g_in));
}

static bool FaultAt(uint64_t mask, int index) {
  return index >= 0 && index <= kMaxFaultIndex && (mask >> index) & 1;
}

// Faults count the calls they refuse among: prepares since the output
// opened, writes since its last reset, adds since the input opened.
static uint32_t Refuse(WaveCall call) {
  switch (call) {
    case WaveCall::OutPrepare: {
      int index = g_out.prepares++;
      if (g_faults.prepareFails >= 0 && index >= g_faults.prepareFails) return MMSYSERR_NOMEM;
      break;
    }
    case WaveCall::OutWrite:
      if (FaultAt(g_faults.writeFails, g_out.writesSinceReset++)) return MMSYSERR_ERROR;
      break;
    case WaveCall::InAddBuffer:
      if (FaultAt(g_faults.addFails, g_in.adds++)) return MMSYSERR_ERROR;
      break;
  }
  return MMSYSERR_NOERROR;
}

// --- Clock client ---------------------------------------------------------

// When the first queued input buffer will be full.
static uint64_t NextDue(void*) {
  if (!g_in.open || !g_in.started) return UINT64_MAX;
  uint64_t need = InputSamplesToNextBuffer(&g_in.queue);
  if (need == UINT64_MAX) return UINT64_MAX;
  uint64_t scaled = need * kMsPerSecond;
  if (scaled <= g_in.clock.carry) return g_in.clock.lastMs;
  return g_in.clock.lastMs + (scaled - g_in.clock.carry + kWaveRate - 1) / kWaveRate;
}

static void AdvanceTo(void*, uint64_t now) {
  CatchUpOutput(now);
  CatchUpInput(now);
}

static const ClockClient kClockClient = {NextDue, AdvanceTo, nullptr};

static const WaveBackend kVirtualBackend = {
    .out = &g_out,
    .in = &g_in,
    .outDeviceCount = OutDeviceCount,
    .outQueryFormat = OutQueryFormat,
    .outOpen = OutOpen,
    .outBegin = OutBegin,
    .outEnd = OutEnd,
    .outLock = OutLock,
    .inOpen = InOpen,
    .inBegin = InBegin,
    .inSetStarted = InSetStarted,
    .refuse = Refuse,
};

// --- Start and stop ---------------------------------------------------------

void SetVirtualWaveFaults(const VirtualWaveFaults& faults) { g_faults = faults; }

void SetVirtualMicSamples(std::vector<int16_t> samples) {
  g_mic = std::move(samples);
  g_micAt = 0;
}

void SetVirtualOutputTap(WaveTapFn tap, void* context) {
  g_tap = tap;
  g_tapContext = context;
}

static bool StartVirtualWave(const WaveOptions& options, std::string* error) {
  VirtualWaveFaults faults;
  if (!ParseWaveFaults(options.fault, &faults, error)) return false;
  std::vector<int16_t> mic;
  if (!options.micFile.empty() && !ReadMicFile(options.micFile, &mic, error)) return false;
  if (!options.recordFile.empty() && !OpenWaveRecording(options.recordFile, false, error)) return false;
  g_faults = faults;
  SetVirtualMicSamples(std::move(mic));
  g_out = VirtualOut{};
  g_in = VirtualIn{};
  AddClockClient(&kClockClient);
  SetWaveBackend(&kVirtualBackend);
  return true;
}

// Plays up to the present for the recording, then forgets the devices
// without handing their headers back: the program has finished with them.
static void StopVirtualWave() {
  CatchUpOutput(ClockNow());
  RemoveClockClient(&kClockClient);
  CloseWaveRecording();
  g_out = VirtualOut{};
  g_in = VirtualIn{};
  g_faults = VirtualWaveFaults{};
  SetVirtualOutputTap(nullptr, nullptr);
  SetVirtualMicSamples({});
}

const WaveDriver kVirtualWave = {StartVirtualWave, StopVirtualWave};
