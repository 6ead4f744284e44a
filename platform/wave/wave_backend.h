// The wave back ends behind platform/wave/wave.h, and the calls a front end
// makes to start the one it brings.
//
// platform/wave/wave.cpp checks handles and header sizes and runs the queue
// calls every back end shares; the one back end chosen at start supplies
// only what differs (opening, catching up, locking, its device's start).
#pragma once
#include <cstdint>
#include <string>
#include "platform/wave/wave.h"
#include "platform/wave/wave_queue.h"

struct WaveOptions {
  std::string micFile;     // --mic: WAV file the input device records from
  std::string recordFile;  // --record: WAV file of everything the output plays
  std::string deviceName;  // --audio-device: SDL output device name
  std::string fault;       // --wave-fault: virtual back end fault list
};

// A front end's back end: start installs its table with SetWaveBackend (false
// with a one-line reason); stop closes what is still open and finishes the
// recording file.
struct WaveDriver {
  bool (*start)(const WaveOptions& options, std::string* error);
  void (*stop)();
};

// Starts the front end's back end, stopping the one before; false with a
// one-line reason.
bool StartWaveBackend(const WaveDriver* driver, const WaveOptions& options, std::string* error);
// Stops the running back end; safe to call twice.
void StopWaveBackend();

// The part of a device record the wave API works on. A back end's record
// derives from it and the handle is the record's address; the API checks a
// handle against the back end's one record of each kind and runs every call
// that only touches the queue (prepare, unprepare, write, pause, restart,
// reset, close, position) itself, between the back end's begin and end.
struct WaveOutDevice {
  bool open;
  bool paused;
  OutputQueue queue;
};
struct WaveInDevice {
  bool open;
  bool started;
  Window notify;
  InputQueue queue;
};

// What an output call changed, for a back end that hands the chain on
// (the web's sound device) or wakes a thread of its own (SDL's supervisor).
enum class WaveOutChange { None, Written, Paused, Reset, Closed };
// The calls a back end may refuse on purpose (the virtual one's faults).
enum class WaveCall { OutPrepare, OutWrite, InAddBuffer };

// What a back end provides, filled by name. Entries marked optional may stay
// unset (nullptr: the default named). The API has already checked the
// handle, the header pointer and its size; begin brings the open device up
// to the present and takes the back end's lock (its device thread may be
// returning headers at the same time), end lets it go.
struct WaveBackend {
  WaveOutDevice* out;  // the back end's output record
  WaveInDevice* in;    // the back end's input record

  uint32_t (*outDeviceCount)() = nullptr;  // optional: 1
  // Optional: IsSupportedWaveFormat decides.
  uint32_t (*outQueryFormat)(uint32_t device, const WaveFormat* format) = nullptr;
  // Opens out's record (device and format not yet checked beyond the count).
  uint32_t (*outOpen)(WaveOut* out, uint32_t device, const WaveFormat* format, Window notify);
  void (*outBegin)() = nullptr;                    // optional: nothing to catch up or lock
  void (*outEnd)(WaveOutChange change) = nullptr;  // optional
  // Around in-place rewrites of queued buffers (WaveOutLockBuffers).
  void (*outLock)() = nullptr;    // optional
  void (*outUnlock)() = nullptr;  // optional
  bool (*outLost)() = nullptr;    // optional: an output that never goes away

  uint32_t (*inOpen)(WaveIn* in, uint32_t device, const WaveFormat* format, Window notify);
  void (*inBegin)() = nullptr;  // optional, as outBegin
  void (*inEnd)() = nullptr;    // optional
  // Start, stop and reset (reset also returns every queued buffer, each
  // announced, before it returns); called unlocked, on a checked handle.
  void (*inSetStarted)(bool started, bool reset);
  // Ends the input after it was stopped and reset (optional: the record is
  // marked closed).
  void (*inClose)() = nullptr;

  // Non-zero refuses the call with that result, after begin (optional).
  uint32_t (*refuse)(WaveCall call) = nullptr;
};

// The back end wave.h dispatches to; nullptr (the start) means no devices.
void SetWaveBackend(const WaveBackend* backend);
const WaveBackend* ActiveWaveBackend();

// Posts MM_WIM_DATA for a returned input buffer to the device's window: the
// input queue's FilledFn, with the WaveInDevice as its context.
void PostWaveInData(void* in, WaveHeader* header);

// Why a device could not be opened, as one line on standard error (the
// program shows its own message box); a line just printed is not repeated.
void ReportWaveProblem(const std::string& line);

// The only format the devices accept: kWaveRate (wave.h), 16-bit mono PCM.
bool IsSupportedWaveFormat(const WaveFormat* format);
