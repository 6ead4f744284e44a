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

struct VirtualOut {
  bool open;
  bool paused;
  SampleClock clock;
  OutputQueue queue;
  int writesSinceReset;
  int prepares;
};

struct VirtualIn {
  bool open;
  bool started;
  Window notify;
  SampleClock clock;
  InputQueue queue;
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

static VirtualOut* OutRecord(WaveOut out) {
  if (reinterpret_cast<VirtualOut*>(out) != &g_out || !g_out.open) return nullptr;
  CatchUpOutput(ClockNow());
  SettleOutput(&g_out.queue);
  return &g_out;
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
  *out = reinterpret_cast<WaveOut>(&g_out);
  return MMSYSERR_NOERROR;
}

static uint32_t OutPrepare(WaveOut out, WaveHeader* header) {
  VirtualOut* device = OutRecord(out);
  if (!device) return MMSYSERR_INVALHANDLE;
  int index = device->prepares++;
  if (g_faults.prepareFails >= 0 && index >= g_faults.prepareFails) return MMSYSERR_NOMEM;
  return PrepareWaveHeader(header);
}

static uint32_t OutUnprepare(WaveOut out, WaveHeader* header) {
  if (!OutRecord(out)) return MMSYSERR_INVALHANDLE;
  return UnprepareWaveHeader(header);
}

static bool FaultAt(uint64_t mask, int index) {
  return index >= 0 && index <= kMaxFaultIndex && (mask >> index) & 1;
}

static uint32_t OutWrite(WaveOut out, WaveHeader* header) {
  VirtualOut* device = OutRecord(out);
  if (!device) return MMSYSERR_INVALHANDLE;
  if (FaultAt(g_faults.writeFails, device->writesSinceReset++)) return MMSYSERR_ERROR;
  return QueueOutput(&device->queue, header);
}

static uint32_t OutPause(WaveOut out) {
  VirtualOut* device = OutRecord(out);
  if (!device) return MMSYSERR_INVALHANDLE;
  device->paused = true;
  return MMSYSERR_NOERROR;
}

static uint32_t OutRestart(WaveOut out) {
  VirtualOut* device = OutRecord(out);
  if (!device) return MMSYSERR_INVALHANDLE;
  device->paused = false;
  return MMSYSERR_NOERROR;
}

static uint32_t OutReset(WaveOut out) {
  VirtualOut* device = OutRecord(out);
  if (!device) return MMSYSERR_INVALHANDLE;
  ResetOutputQueue(&device->queue);
  device->writesSinceReset = 0;
  return MMSYSERR_NOERROR;
}

static uint32_t OutClose(WaveOut out) {
  VirtualOut* device = OutRecord(out);
  if (!device) return MMSYSERR_INVALHANDLE;
  ResetOutputQueue(&device->queue);
  device->open = false;
  return MMSYSERR_NOERROR;
}

static uint32_t OutPosition(WaveOut out, uint64_t* samples) {
  VirtualOut* device = OutRecord(out);
  if (!device) return MMSYSERR_INVALHANDLE;
  *samples = device->queue.position;
  return MMSYSERR_NOERROR;
}

static uint32_t OutPaused(WaveOut out, bool* paused) {
  VirtualOut* device = OutRecord(out);
  if (!device) return MMSYSERR_INVALHANDLE;
  *paused = device->paused;
  return MMSYSERR_NOERROR;
}

// What played before a rewrite played the old samples.
static void OutLock(WaveOut out) { OutRecord(out); }
static void OutUnlock(WaveOut) {}

// --- Input --------------------------------------------------------------

static void PostFilled(void*, WaveHeader* header) {
  if (g_in.notify)
    PostMessage(g_in.notify, MM_WIM_DATA, reinterpret_cast<WParam>(&g_in), reinterpret_cast<LParam>(header));
}

// The mic file's next samples, then silence.
static void RecordFromSource(uint64_t samples) {
  uint64_t fromFile = std::min<uint64_t>(samples, g_mic.size() - g_micAt);
  RecordInput(&g_in.queue, g_mic.data() + g_micAt, fromFile, PostFilled, nullptr);
  g_micAt += size_t(fromFile);
  if (samples > fromFile) RecordInput(&g_in.queue, nullptr, samples - fromFile, PostFilled, nullptr);
}

static void CatchUpInput(uint64_t now) {
  if (!g_in.open) return;
  if (!g_in.started) return Idle(&g_in.clock, now);
  uint64_t due = Elapse(&g_in.clock, now);
  if (due > 0) RecordFromSource(due);
}

static VirtualIn* InRecord(WaveIn in) {
  if (reinterpret_cast<VirtualIn*>(in) != &g_in || !g_in.open) return nullptr;
  CatchUpInput(ClockNow());
  return &g_in;
}

static uint32_t InOpen(WaveIn* in, uint32_t, const WaveFormat* format, Window notify) {
  if (g_faults.inOpenFails) ReportWaveProblem("cannot open the sound input (wave fault in-open-fails)");
  if (g_faults.inOpenFails || g_in.open) return MMSYSERR_ALLOCATED;
  if (!IsSupportedWaveFormat(format)) return WAVERR_BADFORMAT;
  g_in = VirtualIn{};
  g_in.open = true;
  g_in.notify = notify;
  ClearInputQueue(&g_in.queue);
  StartSampleClock(&g_in.clock);
  *in = reinterpret_cast<WaveIn>(&g_in);
  return MMSYSERR_NOERROR;
}

static uint32_t InPrepare(WaveIn in, WaveHeader* header) {
  if (!InRecord(in)) return MMSYSERR_INVALHANDLE;
  return PrepareWaveHeader(header);
}

static uint32_t InUnprepare(WaveIn in, WaveHeader* header) {
  if (!InRecord(in)) return MMSYSERR_INVALHANDLE;
  return UnprepareWaveHeader(header);
}

static uint32_t InAddBuffer(WaveIn in, WaveHeader* header) {
  VirtualIn* device = InRecord(in);
  if (!device) return MMSYSERR_INVALHANDLE;
  if (FaultAt(g_faults.addFails, device->adds++)) return MMSYSERR_ERROR;
  return QueueInput(&device->queue, header);
}

static uint32_t InStart(WaveIn in) {
  VirtualIn* device = InRecord(in);
  if (!device) return MMSYSERR_INVALHANDLE;
  device->started = true;
  return MMSYSERR_NOERROR;
}

static uint32_t InStop(WaveIn in) {
  VirtualIn* device = InRecord(in);
  if (!device) return MMSYSERR_INVALHANDLE;
  device->started = false;
  return MMSYSERR_NOERROR;
}

static uint32_t InReset(WaveIn in) {
  VirtualIn* device = InRecord(in);
  if (!device) return MMSYSERR_INVALHANDLE;
  device->started = false;
  ResetInputQueue(&device->queue, PostFilled, nullptr);
  return MMSYSERR_NOERROR;
}

static uint32_t InClose(WaveIn in) {
  VirtualIn* device = InRecord(in);
  if (!device) return MMSYSERR_INVALHANDLE;
  ResetInputQueue(&device->queue, PostFilled, nullptr);
  device->open = false;
  return MMSYSERR_NOERROR;
}

static uint32_t InStarted(WaveIn in, bool* started) {
  VirtualIn* device = InRecord(in);
  if (!device) return MMSYSERR_INVALHANDLE;
  *started = device->started;
  return MMSYSERR_NOERROR;
}

static bool InHolds(WaveIn in, const WaveHeader* header) {
  VirtualIn* device = InRecord(in);
  return device && InputQueueHolds(&device->queue, header);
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
