// The wave back ends behind platform/wave/wave.h, and the calls a front end
// makes to start the one it brings.
//
// platform/wave/wave.cpp checks handles, header sizes and header states, then
// dispatches to the one back end chosen at start. A back end keeps its own
// device records; WaveOut and WaveIn are its records' addresses.
#pragma once
#include <cstdint>
#include <string>
#include "platform/wave/wave.h"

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

// What a back end provides, filled by name with every entry set. wave.cpp
// has already checked the handle, the header pointer and its size; the back
// end applies the header rules (platform/wave/wave_queue.h) under its own
// lock, since its device thread may be returning headers at the same time.
struct WaveBackend {
  uint32_t (*outDeviceCount)();
  uint32_t (*outQueryFormat)(uint32_t device, const WaveFormat* format);
  uint32_t (*outOpen)(WaveOut* out, uint32_t device, const WaveFormat* format, Window notify);
  uint32_t (*outPrepare)(WaveOut out, WaveHeader* header);
  uint32_t (*outUnprepare)(WaveOut out, WaveHeader* header);
  uint32_t (*outWrite)(WaveOut out, WaveHeader* header);
  uint32_t (*outPause)(WaveOut out);
  uint32_t (*outRestart)(WaveOut out);
  uint32_t (*outReset)(WaveOut out);
  uint32_t (*outClose)(WaveOut out);
  uint32_t (*outPosition)(WaveOut out, uint64_t* samples);
  void (*outLock)(WaveOut out);
  void (*outUnlock)(WaveOut out);
  uint32_t (*outPaused)(WaveOut out, bool* paused);

  uint32_t (*inOpen)(WaveIn* in, uint32_t device, const WaveFormat* format, Window notify);
  uint32_t (*inPrepare)(WaveIn in, WaveHeader* header);
  uint32_t (*inUnprepare)(WaveIn in, WaveHeader* header);
  uint32_t (*inAddBuffer)(WaveIn in, WaveHeader* header);
  uint32_t (*inStart)(WaveIn in);
  uint32_t (*inStop)(WaveIn in);
  uint32_t (*inReset)(WaveIn in);
  uint32_t (*inClose)(WaveIn in);
  uint32_t (*inStarted)(WaveIn in, bool* started);
  bool (*inHolds)(WaveIn in, const WaveHeader* header);
};

// The back end wave.h dispatches to; nullptr (the start) means no devices.
void SetWaveBackend(const WaveBackend* backend);
const WaveBackend* ActiveWaveBackend();
// For back ends whose device can go away under the program (a sound server
// that dies): tells WaveOutLost. SetWaveBackend clears it.
void SetWaveOutLostQuery(bool (*lost)(WaveOut out));

// Why a device could not be opened, as one line on standard error (the
// program shows its own message box); a line just printed is not repeated.
void ReportWaveProblem(const std::string& line);

// The only format the devices accept: kWaveRate (wave.h), 16-bit mono PCM.
bool IsSupportedWaveFormat(const WaveFormat* format);
