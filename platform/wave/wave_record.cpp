#include "platform/wave/wave_record.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/wave/wav_file.h"
#include "platform/wave/wave_backend.h"
#include "platform/wave/wave_record_thread.h"

static WavWriter* g_file = nullptr;
static bool g_threaded = false;

// A write that fails (a full disk) spoils the file: it is removed at close
// and the run reports it, rather than leaving a shortened recording behind.
static std::string g_path;
static std::string g_writeError;  // set once, by whichever thread writes
static std::atomic<bool> g_writeFailed{false};
static bool g_recordingLost = false;
static bool g_discard = false;

static void WriteToFile(const int16_t* samples, size_t count) {
  if (count == 0 || g_writeFailed.load(std::memory_order_relaxed)) return;
  if (WriteWav(g_file, samples, count, &g_writeError)) return;
  g_writeFailed.store(true, std::memory_order_release);
}

bool OpenWaveRecording(const std::string& path, bool threaded, std::string* error) {
  CloseWaveRecording();
  std::string reason;
  g_file = CreateWav(path, &reason);
  if (!g_file) {
    *error = "cannot write recording " + path + ": " + reason;
    return false;
  }
  g_path = path;
  g_writeFailed = false;
  g_recordingLost = false;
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
  CloseWav(g_file);
  g_file = nullptr;
  g_threaded = false;
  if (g_writeFailed.load(std::memory_order_acquire)) {
    std::fprintf(stderr, "zelvatro: cannot write recording %s: %s\n", g_path.c_str(), g_writeError.c_str());
    std::remove(g_path.c_str());
    g_recordingLost = true;
  } else if (g_discard) {
    std::remove(g_path.c_str());
  }
}

void DiscardWaveRecording() { g_discard = true; }

bool WaveRecordingLost() { return g_recordingLost; }
