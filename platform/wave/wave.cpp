// The wave API: argument checks, then the back end chosen at start.
#include "platform/wave/wave.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/output_file.h"
#include "platform/wave/wave_backend.h"

static const WaveBackend* g_backend = nullptr;
static const WaveDriver* g_driver = nullptr;

static bool (*g_outLost)(WaveOut out) = nullptr;

void SetWaveBackend(const WaveBackend* backend) {
  g_backend = backend;
  g_outLost = nullptr;
}
const WaveBackend* ActiveWaveBackend() { return g_backend; }

bool IsSupportedWaveFormat(const WaveFormat* format) {
  return format->formatTag == WAVE_FORMAT_PCM && format->channels == 1 &&
         format->samplesPerSec == kWaveRate && format->bitsPerSample == 16 && format->blockAlign == 2 &&
         format->avgBytesPerSec == kWaveRate * 2;
}

void ReportWaveProblem(const std::string& line) {
  static std::string last;
  if (line == last) return;
  last = line;
  std::fprintf(stderr, "zelvatro: %s\n", EscapedForMessage(line).c_str());
}

// Also stopped at exit, so the recording is finished on every way out.
bool StartWaveBackend(const WaveDriver* driver, const WaveOptions& options, std::string* error) {
  static bool stopsAtExit = std::atexit(StopWaveBackend) == 0;
  (void)stopsAtExit;
  StopWaveBackend();
  g_driver = driver;
  return driver->start(options, error);
}

void StopWaveBackend() {
  if (!g_backend) return;
  if (g_driver) g_driver->stop();
  g_backend = nullptr;
}

// --- Checks -------------------------------------------------------------

static bool BadHeader(const WaveHeader* header, uint32_t headerSize) {
  return !header || headerSize != sizeof(WaveHeader);
}

static uint32_t DeviceError(const void* handle) {
  if (!g_backend) return MMSYSERR_NODRIVER;
  return handle ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

// --- Output -------------------------------------------------------------

uint32_t WaveOutGetDeviceCount() { return g_backend ? g_backend->outDeviceCount() : 0; }

uint32_t WaveOutQueryFormat(uint32_t device, const WaveFormat* format) {
  if (!g_backend) return MMSYSERR_NODRIVER;
  if (!format) return MMSYSERR_INVALPARAM;
  if (device >= g_backend->outDeviceCount()) return MMSYSERR_BADDEVICEID;
  return g_backend->outQueryFormat(device, format);
}

uint32_t WaveOutOpen(WaveOut* out, uint32_t device, const WaveFormat* format, Window notify) {
  if (!out || !format) return MMSYSERR_INVALPARAM;
  *out = nullptr;
  if (!g_backend) return MMSYSERR_NODRIVER;
  if (device >= g_backend->outDeviceCount()) return MMSYSERR_BADDEVICEID;
  return g_backend->outOpen(out, device, format, notify);
}

uint32_t WaveOutPrepareHeader(WaveOut out, WaveHeader* header, uint32_t headerSize) {
  if (uint32_t error = DeviceError(out)) return error;
  if (BadHeader(header, headerSize)) return MMSYSERR_INVALPARAM;
  return g_backend->outPrepare(out, header);
}

uint32_t WaveOutUnprepareHeader(WaveOut out, WaveHeader* header, uint32_t headerSize) {
  if (uint32_t error = DeviceError(out)) return error;
  if (BadHeader(header, headerSize)) return MMSYSERR_INVALPARAM;
  return g_backend->outUnprepare(out, header);
}

uint32_t WaveOutWrite(WaveOut out, WaveHeader* header, uint32_t headerSize) {
  if (uint32_t error = DeviceError(out)) return error;
  if (BadHeader(header, headerSize)) return MMSYSERR_INVALPARAM;
  return g_backend->outWrite(out, header);
}

uint32_t WaveOutPause(WaveOut out) {
  if (uint32_t error = DeviceError(out)) return error;
  return g_backend->outPause(out);
}

uint32_t WaveOutRestart(WaveOut out) {
  if (uint32_t error = DeviceError(out)) return error;
  return g_backend->outRestart(out);
}

uint32_t WaveOutReset(WaveOut out) {
  if (uint32_t error = DeviceError(out)) return error;
  return g_backend->outReset(out);
}

uint32_t WaveOutClose(WaveOut out) {
  if (uint32_t error = DeviceError(out)) return error;
  return g_backend->outClose(out);
}

uint32_t WaveOutGetPosition(WaveOut out, uint64_t* samples) {
  if (uint32_t error = DeviceError(out)) return error;
  if (!samples) return MMSYSERR_INVALPARAM;
  return g_backend->outPosition(out, samples);
}

uint32_t WaveOutGetPaused(WaveOut out, bool* paused) {
  if (uint32_t error = DeviceError(out)) return error;
  if (!paused) return MMSYSERR_INVALPARAM;
  return g_backend->outPaused(out, paused);
}

void SetWaveOutLostQuery(bool (*lost)(WaveOut out)) { g_outLost = lost; }

bool WaveOutLost(WaveOut out) { return DeviceError(out) == MMSYSERR_NOERROR && g_outLost && g_outLost(out); }

void WaveOutLockBuffers(WaveOut out) {
  if (g_backend && out) g_backend->outLock(out);
}

void WaveOutUnlockBuffers(WaveOut out) {
  if (g_backend && out) g_backend->outUnlock(out);
}

// --- Input --------------------------------------------------------------

uint32_t WaveInOpen(WaveIn* in, uint32_t device, const WaveFormat* format, Window notify) {
  if (!in || !format) return MMSYSERR_INVALPARAM;
  *in = nullptr;
  if (!g_backend) return MMSYSERR_NODRIVER;
  if (device != kWaveMapper && device != 0) return MMSYSERR_BADDEVICEID;
  return g_backend->inOpen(in, device, format, notify);
}

uint32_t WaveInPrepareHeader(WaveIn in, WaveHeader* header, uint32_t headerSize) {
  if (uint32_t error = DeviceError(in)) return error;
  if (BadHeader(header, headerSize)) return MMSYSERR_INVALPARAM;
  return g_backend->inPrepare(in, header);
}

uint32_t WaveInUnprepareHeader(WaveIn in, WaveHeader* header, uint32_t headerSize) {
  if (uint32_t error = DeviceError(in)) return error;
  if (BadHeader(header, headerSize)) return MMSYSERR_INVALPARAM;
  return g_backend->inUnprepare(in, header);
}

uint32_t WaveInAddBuffer(WaveIn in, WaveHeader* header, uint32_t headerSize) {
  if (uint32_t error = DeviceError(in)) return error;
  if (BadHeader(header, headerSize)) return MMSYSERR_INVALPARAM;
  return g_backend->inAddBuffer(in, header);
}

uint32_t WaveInStart(WaveIn in) {
  if (uint32_t error = DeviceError(in)) return error;
  return g_backend->inStart(in);
}

uint32_t WaveInStop(WaveIn in) {
  if (uint32_t error = DeviceError(in)) return error;
  return g_backend->inStop(in);
}

uint32_t WaveInReset(WaveIn in) {
  if (uint32_t error = DeviceError(in)) return error;
  return g_backend->inReset(in);
}

uint32_t WaveInClose(WaveIn in) {
  if (uint32_t error = DeviceError(in)) return error;
  return g_backend->inClose(in);
}

bool WaveInHoldsBuffer(WaveIn in, const WaveHeader* header) {
  return g_backend && in && header && g_backend->inHolds(in, header);
}

uint32_t WaveInGetStarted(WaveIn in, bool* started) {
  if (uint32_t error = DeviceError(in)) return error;
  if (!started) return MMSYSERR_INVALPARAM;
  return g_backend->inStarted(in, started);
}
