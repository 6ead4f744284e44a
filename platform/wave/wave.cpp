// The wave API: argument checks and the queue calls every back end shares,
// then what differs from the back end chosen at start.
#include "platform/wave/wave.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/output_file.h"
#include "platform/core/window.h"
#include "platform/wave/wave_backend.h"
#include "platform/wave/wave_queue.h"

// Checks the arguments of each wave call, then works on the shared buffer queues or passes the
// call to the active back end. Most calls on an open device run as a small operation between the
// back end's begin and end hooks, through OnOut or OnIn, which also reject closed or foreign
// handles. Starting and stopping input goes straight to the back end instead. A driver starts and
// stops the back end, while SetWaveBackend installs the table that all calls read; without one
// they report no driver, no devices or false.
static const WaveBackend* g_backend = nullptr;
// The driver passed to the last StartWaveBackend, kept so that StopWaveBackend can stop it.
static const WaveDriver* g_driver = nullptr;

void SetWaveBackend(const WaveBackend* backend) { g_backend = backend; }
const WaveBackend* ActiveWaveBackend() { return g_backend; }

// Accepts 16-bit mono PCM at kWaveRate only. The derived fields must agree too: 2 bytes per block,
// and at 22050 Hz 44100 bytes per second. The format must not be null; WaveOutQueryFormat checks
// that first.
bool IsSupportedWaveFormat(const WaveFormat* format) {
  return format->formatTag == WAVE_FORMAT_PCM && format->channels == 1 &&
         format->samplesPerSec == kWaveRate && format->bitsPerSample == 16 && format->blockAlign == 2 &&
         format->avgBytesPerSec == kWaveRate * 2;
}

void ReportWaveProblem(const std::string& line) {
  static std::string last;
  // Drops only immediate repeats, so a problem that recurs on each buffer prints once, while A, B,
  // A prints three lines.
  if (line == last) return;
  last = line;
  std::fprintf(stderr, "zelvatro: %s\n", EscapedForMessage(line).c_str());
}

// Also stopped at exit, so the recording is finished on every way out.
bool StartWaveBackend(const WaveDriver* driver, const WaveOptions& options, std::string* error) {
  // A static initialiser runs once, so the exit handler is registered a single time however often
  // a back end is started.
  static bool stopsAtExit = std::atexit(StopWaveBackend) == 0;
  (void)stopsAtExit;
  // Ends the previous back end while g_driver still names the driver that has to stop it.
  StopWaveBackend();
  g_driver = driver;
  return driver->start(options, error);
}

void StopWaveBackend() {
  // Makes a second stop do nothing, as when the exit handler runs after an explicit stop.
  if (!g_backend) return;
  if (g_driver) g_driver->stop();
  // Cleared after the driver's stop, which can therefore still reach the active back end. From
  // here on, calls report no driver.
  g_backend = nullptr;
}

// Tells the window that a buffer is ready. The message is posted, so the caller does not wait for
// the window to handle it. A device opened without a window gets no notice.
void PostWaveInData(void* in, WaveHeader* header) {
  auto* device = static_cast<WaveInDevice*>(in);
  if (device->notify)
    PostMessage(device->notify, MM_WIM_DATA, reinterpret_cast<WParam>(device),
                reinterpret_cast<LParam>(header));
}

// --- Checks -------------------------------------------------------------

static bool BadHeader(const WaveHeader* header, uint32_t headerSize) {
  return !header || headerSize != sizeof(WaveHeader);
}

// The first check of calls that take a handle and return a code, so a missing driver or null
// handle is reported ahead of a bad header. A stale handle passes here and is caught by the open
// check that follows.
static uint32_t DeviceError(const void* handle) {
  if (!g_backend) return MMSYSERR_NODRIVER;
  return handle ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

// Whether out is the back end's open output device (only the GUI thread opens
// and closes it, so open is read here unlocked).
static bool OutIsOpen(WaveOut out) { return g_backend && out && out == g_backend->out && out->open; }
// The handle is compared with the back end's own device before open is read, so a foreign pointer
// is not dereferenced.
static bool InIsOpen(WaveIn in) { return g_backend && in && in == g_backend->in && in->open; }

// Runs op on the open output device between the back end's begin and end.
template <typename Op>
static uint32_t OnOut(WaveOut out, WaveOutChange change, Op op) {
  if (!OutIsOpen(out)) return MMSYSERR_INVALHANDLE;
  // Both hooks are optional. The open check comes before them, so a rejected call triggers
  // neither.
  if (g_backend->outBegin) g_backend->outBegin();
  uint32_t result = op(out);
  // Runs even when op failed, so outEnd can be told of a change that was refused.
  if (g_backend->outEnd) g_backend->outEnd(change);
  return result;
}

// The input counterpart of OnOut; its end hook is not told what changed.
template <typename Op>
static uint32_t OnIn(WaveIn in, Op op) {
  if (!InIsOpen(in)) return MMSYSERR_INVALHANDLE;
  if (g_backend->inBegin) g_backend->inBegin();
  uint32_t result = op(in);
  if (g_backend->inEnd) g_backend->inEnd();
  return result;
}

// Lets a back end fail a call on purpose; without the hook nothing is refused. It reads g_backend
// unchecked, so it belongs inside OnOut or OnIn, which have already tested it.
static uint32_t Refused(WaveCall call) {
  return g_backend->refuse ? g_backend->refuse(call) : MMSYSERR_NOERROR;
}

// --- Output -------------------------------------------------------------

uint32_t WaveOutGetDeviceCount() {
  if (!g_backend) return 0;
  // A back end without a count hook has exactly one device, with id 0.
  return g_backend->outDeviceCount ? g_backend->outDeviceCount() : 1;
}

uint32_t WaveOutQueryFormat(uint32_t device, const WaveFormat* format) {
  if (!g_backend) return MMSYSERR_NODRIVER;
  if (!format) return MMSYSERR_INVALPARAM;
  // Ids run from 0 to the count minus 1, so with one device id 1 is already refused.
  if (device >= WaveOutGetDeviceCount()) return MMSYSERR_BADDEVICEID;
  if (g_backend->outQueryFormat) return g_backend->outQueryFormat(device, format);
  return IsSupportedWaveFormat(format) ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
}

uint32_t WaveOutOpen(WaveOut* out, uint32_t device, const WaveFormat* format, Window notify) {
  if (!out || !format) return MMSYSERR_INVALPARAM;
  *out = nullptr;
  // The handle was cleared just above, so a caller that ignores the error holds null and not an
  // old value.
  if (!g_backend) return MMSYSERR_NODRIVER;
  if (device >= WaveOutGetDeviceCount()) return MMSYSERR_BADDEVICEID;
  return g_backend->outOpen(out, device, format, notify);
}

uint32_t WaveOutPrepareHeader(WaveOut out, WaveHeader* header, uint32_t headerSize) {
  if (uint32_t error = DeviceError(out)) return error;
  if (BadHeader(header, headerSize)) return MMSYSERR_INVALPARAM;
  // None tells outEnd that neither the queue nor the device state changed.
  return OnOut(out, WaveOutChange::None, [&](WaveOut) {
    // Asked before the header is touched, so a refused prepare leaves it as it was.
    if (uint32_t refused = Refused(WaveCall::OutPrepare)) return refused;
    return PrepareWaveHeader(header);
  });
}

uint32_t WaveOutUnprepareHeader(WaveOut out, WaveHeader* header, uint32_t headerSize) {
  if (uint32_t error = DeviceError(out)) return error;
  if (BadHeader(header, headerSize)) return MMSYSERR_INVALPARAM;
  return OnOut(out, WaveOutChange::None, [&](WaveOut) { return UnprepareWaveHeader(header); });
}

uint32_t WaveOutWrite(WaveOut out, WaveHeader* header, uint32_t headerSize) {
  if (uint32_t error = DeviceError(out)) return error;
  if (BadHeader(header, headerSize)) return MMSYSERR_INVALPARAM;
  return OnOut(out, WaveOutChange::Written, [&](WaveOut device) {
    if (uint32_t refused = Refused(WaveCall::OutWrite)) return refused;
    // The queue's own error code goes back to the caller unchanged.
    return QueueOutput(&device->queue, header);
  });
}

// Pause and restart differ only in the flag. Repeating either one succeeds and still reports
// Paused to the back end.
static uint32_t SetOutPaused(WaveOut out, bool paused) {
  if (uint32_t error = DeviceError(out)) return error;
  return OnOut(out, WaveOutChange::Paused, [&](WaveOut device) {
    device->paused = paused;
    return uint32_t(MMSYSERR_NOERROR);
  });
}

uint32_t WaveOutPause(WaveOut out) { return SetOutPaused(out, true); }
uint32_t WaveOutRestart(WaveOut out) { return SetOutPaused(out, false); }

uint32_t WaveOutReset(WaveOut out) {
  if (uint32_t error = DeviceError(out)) return error;
  // Empties the queue but leaves paused alone, so a paused device is still paused after a reset.
  return OnOut(out, WaveOutChange::Reset, [](WaveOut device) {
    ResetOutputQueue(&device->queue);
    return uint32_t(MMSYSERR_NOERROR);
  });
}

uint32_t WaveOutClose(WaveOut out) {
  if (uint32_t error = DeviceError(out)) return error;
  return OnOut(out, WaveOutChange::Closed, [](WaveOut device) {
    // Buffers still queued do not make the close fail. They are reset first, within the same begin
    // and end, and only then is the device marked closed.
    ResetOutputQueue(&device->queue);
    device->open = false;
    return uint32_t(MMSYSERR_NOERROR);
  });
}

uint32_t WaveOutGetPosition(WaveOut out, uint64_t* samples) {
  if (uint32_t error = DeviceError(out)) return error;
  if (!samples) return MMSYSERR_INVALPARAM;
  // Read between the hooks, so a back end that locks there keeps the position from changing during
  // the read.
  return OnOut(out, WaveOutChange::None, [&](WaveOut device) {
    *samples = device->queue.position;
    return uint32_t(MMSYSERR_NOERROR);
  });
}

uint32_t WaveOutGetPaused(WaveOut out, bool* paused) {
  if (uint32_t error = DeviceError(out)) return error;
  if (!paused) return MMSYSERR_INVALPARAM;
  return OnOut(out, WaveOutChange::None, [&](WaveOut device) {
    *paused = device->paused;
    return uint32_t(MMSYSERR_NOERROR);
  });
}

// False also for a closed device and for a back end that has no way to lose one.
bool WaveOutLost(WaveOut out) { return OutIsOpen(out) && g_backend->outLost && g_backend->outLost(); }

void WaveOutLockBuffers(WaveOut out) {
  // Tests the handle but not open, unlike OutIsOpen, so a lock taken before the device closes can
  // still be released by WaveOutUnlockBuffers.
  if (g_backend && out == g_backend->out && out && g_backend->outLock) g_backend->outLock();
}

void WaveOutUnlockBuffers(WaveOut out) {
  if (g_backend && out == g_backend->out && out && g_backend->outUnlock) g_backend->outUnlock();
}

// --- Input --------------------------------------------------------------

uint32_t WaveInOpen(WaveIn* in, uint32_t device, const WaveFormat* format, Window notify) {
  if (!in || !format) return MMSYSERR_INVALPARAM;
  *in = nullptr;
  if (!g_backend) return MMSYSERR_NODRIVER;
  // Input has a single device, reached as 0 or through the mapper id. There is no count hook as
  // for output.
  if (device != kWaveMapper && device != 0) return MMSYSERR_BADDEVICEID;
  return g_backend->inOpen(in, device, format, notify);
}

uint32_t WaveInPrepareHeader(WaveIn in, WaveHeader* header, uint32_t headerSize) {
  if (uint32_t error = DeviceError(in)) return error;
  if (BadHeader(header, headerSize)) return MMSYSERR_INVALPARAM;
  return OnIn(in, [&](WaveIn) { return PrepareWaveHeader(header); });
}

uint32_t WaveInUnprepareHeader(WaveIn in, WaveHeader* header, uint32_t headerSize) {
  if (uint32_t error = DeviceError(in)) return error;
  if (BadHeader(header, headerSize)) return MMSYSERR_INVALPARAM;
  return OnIn(in, [&](WaveIn) { return UnprepareWaveHeader(header); });
}

uint32_t WaveInAddBuffer(WaveIn in, WaveHeader* header, uint32_t headerSize) {
  if (uint32_t error = DeviceError(in)) return error;
  if (BadHeader(header, headerSize)) return MMSYSERR_INVALPARAM;
  return OnIn(in, [&](WaveIn device) {
    // Runs before QueueInput, so a refused buffer does not enter the queue.
    if (uint32_t refused = Refused(WaveCall::InAddBuffer)) return refused;
    return QueueInput(&device->queue, header);
  });
}

static uint32_t SetInStarted(WaveIn in, bool started, bool reset) {
  if (uint32_t error = DeviceError(in)) return error;
  if (!InIsOpen(in)) return MMSYSERR_INVALHANDLE;
  // Called without inBegin and inEnd around it. The hook is not tested for null, so each back end
  // with an input device must supply it.
  g_backend->inSetStarted(started, reset);
  return MMSYSERR_NOERROR;
}

uint32_t WaveInStart(WaveIn in) { return SetInStarted(in, true, false); }
// Stop and reset both end recording; only reset passes the flag that asks the back end to reset as
// well.
uint32_t WaveInStop(WaveIn in) { return SetInStarted(in, false, false); }
uint32_t WaveInReset(WaveIn in) { return SetInStarted(in, false, true); }

uint32_t WaveInClose(WaveIn in) {
  // Resets before closing. Its error also covers a missing driver, a null handle and a device
  // already closed, so a second close reports an invalid handle.
  if (uint32_t error = SetInStarted(in, false, true)) return error;
  // A back end with its own close hook takes over the whole close, including the open flag;
  // otherwise clearing the flag is enough.
  if (g_backend->inClose)
    g_backend->inClose();
  else
    in->open = false;
  return MMSYSERR_NOERROR;
}

bool WaveInHoldsBuffer(WaveIn in, const WaveHeader* header) {
  if (!header) return false;
  bool holds = false;
  // The result code is dropped on purpose: for a closed device the operation does not run and
  // holds stays false.
  OnIn(in, [&](WaveIn device) {
    holds = InputQueueHolds(&device->queue, header);
    return uint32_t(MMSYSERR_NOERROR);
  });
  return holds;
}

uint32_t WaveInGetStarted(WaveIn in, bool* started) {
  if (uint32_t error = DeviceError(in)) return error;
  if (!started) return MMSYSERR_INVALPARAM;
  // started is written only on success; after an error the caller's variable keeps its old value.
  return OnIn(in, [&](WaveIn device) {
    *started = device->started;
    return uint32_t(MMSYSERR_NOERROR);
  });
}
