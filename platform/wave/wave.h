// Wave devices: 16-bit PCM output with a replayed loop of queued buffers, and
// input whose filled buffers come back to a window as MM_WIM_DATA.
//
// Calls are made on the GUI thread. The active back end (virtual or SDL) is
// chosen once by the front end (platform/wave/wave_backend.h).
#pragma once
#include <cstdint>
#include "platform/core/types.h"

struct WaveFormat {
  uint16_t formatTag;
  uint16_t channels;
  uint32_t samplesPerSec;
  uint32_t avgBytesPerSec;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
  uint16_t cbSize;
};
constexpr uint16_t WAVE_FORMAT_PCM = 1;
// The one rate every device plays and records, in samples per second.
constexpr uint32_t kWaveRate = 22050;

struct WaveHeader {
  char* data;
  uint32_t bufferLength;
  uint32_t bytesRecorded;
  uintptr_t user;
  uint32_t flags;
  uint32_t loops;
  WaveHeader* next;
  uintptr_t reserved;
};
enum : uint32_t {
  WHDR_DONE = 0x01,
  WHDR_PREPARED = 0x02,
  WHDR_BEGINLOOP = 0x04,
  WHDR_ENDLOOP = 0x08,
  WHDR_INQUEUE = 0x10,
};

// Results: 0 for success, else an error code.
enum : uint32_t {
  MMSYSERR_NOERROR = 0,
  MMSYSERR_ERROR = 1,
  MMSYSERR_BADDEVICEID = 2,
  MMSYSERR_ALLOCATED = 4,
  MMSYSERR_INVALHANDLE = 5,
  MMSYSERR_NODRIVER = 6,
  MMSYSERR_NOMEM = 7,
  MMSYSERR_INVALPARAM = 11,
  WAVERR_BADFORMAT = 32,
  WAVERR_STILLPLAYING = 33,
  WAVERR_UNPREPARED = 34,
};
constexpr uint32_t kWaveMapper = 0xFFFFFFFFu;

struct WaveOutDevice;
struct WaveInDevice;
using WaveOut = WaveOutDevice*;
using WaveIn = WaveInDevice*;

uint32_t WaveOutGetDeviceCount();
uint32_t WaveOutQueryFormat(uint32_t device, const WaveFormat* format);
// notify may be nullptr (no notifications).
uint32_t WaveOutOpen(WaveOut* out, uint32_t device, const WaveFormat* format, Window notify);
uint32_t WaveOutPrepareHeader(WaveOut out, WaveHeader* header, uint32_t headerSize);
uint32_t WaveOutUnprepareHeader(WaveOut out, WaveHeader* header, uint32_t headerSize);
// Queues a prepared header. The headers from one with WHDR_BEGINLOOP (loops =
// passes) to one with WHDR_ENDLOOP replay as a loop; a played header comes
// back marked WHDR_DONE. No notifications are posted for output.
uint32_t WaveOutWrite(WaveOut out, WaveHeader* header, uint32_t headerSize);
// Pause keeps the queue and the position; restart continues from there.
uint32_t WaveOutPause(WaveOut out);
uint32_t WaveOutRestart(WaveOut out);
// Returns every queued header marked done and the position to 0; a paused
// device stays paused.
uint32_t WaveOutReset(WaveOut out);
uint32_t WaveOutClose(WaveOut out);
// Samples played since the queue was last reset.
uint32_t WaveOutGetPosition(WaveOut out, uint64_t* samples);
uint32_t WaveOutGetPaused(WaveOut out, bool* paused);
// True once the device went away under the program (its sound server died):
// it then plays nothing and its position stands still.
bool WaveOutLost(WaveOut out);
// Held around in-place rewrites of queued output buffers, so the device never
// reads a buffer while the GUI thread writes it.
void WaveOutLockBuffers(WaveOut out);
void WaveOutUnlockBuffers(WaveOut out);

uint32_t WaveInOpen(WaveIn* in, uint32_t device, const WaveFormat* format, Window notify);
uint32_t WaveInPrepareHeader(WaveIn in, WaveHeader* header, uint32_t headerSize);
uint32_t WaveInUnprepareHeader(WaveIn in, WaveHeader* header, uint32_t headerSize);
// Queues a prepared buffer; once full it comes back marked WHDR_DONE with
// bytesRecorded set, announced to the window as MM_WIM_DATA. A buffer already
// queued stays where it is and the call succeeds.
uint32_t WaveInAddBuffer(WaveIn in, WaveHeader* header, uint32_t headerSize);
uint32_t WaveInStart(WaveIn in);
uint32_t WaveInStop(WaveIn in);  // recording pauses; the buffers stay queued
// Stops and returns every queued buffer in queue order, each announced, the
// first with what it had recorded.
uint32_t WaveInReset(WaveIn in);
uint32_t WaveInClose(WaveIn in);
// Whether the device is recording (started and not stopped or reset since).
uint32_t WaveInGetStarted(WaveIn in, bool* started);
// Whether the buffer is queued on the device (the header is not read): an
// MM_WIM_DATA for it that is still in the message queue is out of date.
bool WaveInHoldsBuffer(WaveIn in, const WaveHeader* header);
