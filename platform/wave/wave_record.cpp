#include "platform/wave/wave_record.h"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "platform/wave/wave_backend.h"

// About six seconds of sound: the writer drains it every kDrainPeriod.
constexpr size_t kRingSamples = size_t(1) << 17;
constexpr auto kDrainPeriod = std::chrono::milliseconds(50);

static SNDFILE* g_file = nullptr;
static bool g_threaded = false;

static int16_t g_ring[kRingSamples];
static std::atomic<uint64_t> g_ringWritten{0};
static std::atomic<uint64_t> g_ringRead{0};
static std::atomic<uint64_t> g_ringDropped{0};

static std::thread g_writer;
static std::mutex g_writerMutex;
static std::condition_variable g_writerWake;
static bool g_writerStop = false;

// A write that fails (a full disk) spoils the file: it is removed at close
// and the run reports it, rather than leaving a shortened recording behind.
static std::string g_path;
static std::string g_writeError;  // set once, by whichever thread writes
static std::atomic<bool> g_writeFailed{false};
static bool g_recordingLost = false;
static bool g_discard = false;

static void WriteToFile(const int16_t* samples, size_t count) {
  if (count == 0 || g_writeFailed.load(std::memory_order_relaxed)) return;
  if (sf_write_short(g_file, samples, sf_count_t(count)) == sf_count_t(count)) return;
  g_writeError = sf_strerror(g_file);
  g_writeFailed.store(true, std::memory_order_release);
}

static void DrainRing() {
  uint64_t end = g_ringWritten.load(std::memory_order_acquire);
  uint64_t at = g_ringRead.load(std::memory_order_relaxed);
  while (at < end) {
    size_t start = size_t(at % kRingSamples);
    size_t run = size_t(std::min<uint64_t>(end - at, kRingSamples - start));
    WriteToFile(g_ring + start, run);
    at += run;
  }
  g_ringRead.store(at, std::memory_order_release);
}

static void WriterLoop() {
  std::unique_lock<std::mutex> lock(g_writerMutex);
  while (!g_writerStop) {
    g_writerWake.wait_for(lock, kDrainPeriod, [] { return g_writerStop; });
    lock.unlock();
    DrainRing();
    lock.lock();
  }
}

bool OpenWaveRecording(const std::string& path, bool threaded, std::string* error) {
  CloseWaveRecording();
  SF_INFO info{};
  info.samplerate = int(kWaveRate);
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  g_file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!g_file) {
    *error = "cannot write recording " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  sf_command(g_file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
  g_path = path;
  g_writeFailed = false;
  g_recordingLost = false;
  g_discard = false;
  g_threaded = threaded;
  if (threaded) {
    g_ringWritten = g_ringRead = g_ringDropped = 0;
    g_writerStop = false;
    g_writer = std::thread(WriterLoop);
  }
  return true;
}

bool IsWaveRecording() { return g_file != nullptr; }

void RecordPlayedSamples(const int16_t* samples, size_t count) {
  if (!g_file) return;
  if (!g_threaded) {
    WriteToFile(samples, count);
    return;
  }
  uint64_t at = g_ringWritten.load(std::memory_order_relaxed);
  uint64_t room = kRingSamples - (at - g_ringRead.load(std::memory_order_acquire));
  size_t take = size_t(std::min<uint64_t>(room, count));
  for (size_t i = 0; i < take; ++i) g_ring[(at + i) % kRingSamples] = samples[i];
  g_ringDropped.fetch_add(count - take, std::memory_order_relaxed);
  g_ringWritten.store(at + take, std::memory_order_release);
}

void CloseWaveRecording() {
  if (!g_file) return;
  if (g_threaded) {
    {
      std::lock_guard<std::mutex> lock(g_writerMutex);
      g_writerStop = true;
    }
    g_writerWake.notify_one();
    g_writer.join();
    DrainRing();
    if (uint64_t lost = g_ringDropped.load())
      std::fprintf(stderr, "zelvatro: the recording lost %llu samples\n",
                   static_cast<unsigned long long>(lost));
  }
  sf_close(g_file);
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
