// The --record file (see wave_record.h): written on the GUI thread or on a
// thread of its own, and spoilt whole by a failed write rather than left
// short.
#include "platform/wave/wave_record.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/core/output_file.h"
#include "platform/wave/wav_file.h"
#include "platform/wave/wave_backend.h"
#include "platform/wave/wave_record_thread.h"

static OutputFile g_output;
static WavWriter* g_file = nullptr;
static bool g_threaded = false;

// A write that fails (a full disk) spoils the file: its temporary is removed
// at close and the run reports it, rather than leaving a shortened recording.
static std::string g_path;
static std::string g_writeError;  // set once, by whichever thread writes
static std::atomic<bool> g_writeFailed{false};
static std::atomic<bool> g_full{false};
static bool g_failed = false;
static bool g_discard = false;

static void Report(const std::string& message) {
  std::fprintf(stderr, "zelvatro: %s\n", EscapedForMessage(message).c_str());
}

// h:mm:ss of the sound a WAV file holds at most.
static std::string MostSound() {
  uint64_t seconds = kMaxWavDataBytes / 2 / kWaveRate;
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                static_cast<unsigned long long>(seconds / 60 % 60),
                static_cast<unsigned long long>(seconds % 60));
  return text;
}

static void WriteToFile(const int16_t* samples, size_t count) {
  if (count == 0 || g_writeFailed.load(std::memory_order_relaxed) || g_full.load(std::memory_order_relaxed))
    return;
  size_t room = WavRoom(g_file);
  bool fits = count <= room;
  if (!WriteWav(g_file, samples, fits ? count : room, &g_writeError)) {
    g_writeFailed.store(true, std::memory_order_release);
    return;
  }
  if (fits) return;
  g_full.store(true, std::memory_order_release);
  Report("the recording " + g_path + " is full: a WAV file holds at most " + MostSound() +
         " of sound; the rest of the run is not recorded");
}

bool OpenWaveRecording(const std::string& path, bool threaded, std::string* error) {
  CloseWaveRecording();
  std::string reason;
  if (OpenOutputFile(path, &g_output, &reason)) {
    g_file = CreateWav(g_output.fd, !g_output.direct(), &reason, &g_output);
    if (!g_file) DiscardOutputFile(&g_output);
  }
  if (!g_file) {
    *error = "cannot write recording " + path + ": " + reason;
    return false;
  }
  g_path = path;
  g_writeFailed = false;
  g_full = false;
  g_failed = false;
  g_discard = false;
  g_threaded = threaded;
  if (threaded) StartRecordWriter(WriteToFile);
  return true;
}

bool IsWaveRecording() { return g_file != nullptr; }

void RecordPlayedSamples(const int16_t* samples, size_t count) {
  if (!g_file) return;
  if (!g_threaded) {
    WriteToFile(samples, count);
    return;
  }
  PushRecordSamples(samples, count);
}

void CloseWaveRecording() {
  if (!g_file) return;
  if (g_threaded) StopRecordWriter();
  bool ok = !g_writeFailed.load(std::memory_order_acquire) && FinishWav(g_file, &g_writeError);
  FreeWav(g_file);
  g_file = nullptr;
  g_threaded = false;
  if (ok && g_discard) {
    DiscardOutputFile(&g_output);
    return;
  }
  if (ok && !CommitOutputFile(&g_output, &g_writeError)) ok = false;
  if (!ok) {
    Report("cannot write recording " + g_path + ": " + g_writeError);
    DiscardOutputFile(&g_output);
  }
  g_failed = !ok || g_full;
}

void DiscardWaveRecording() { g_discard = true; }

bool WaveRecordingFailed() { return g_failed; }
