// The writer thread of threaded recordings.
#include "platform/wave/wave_record_thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

// About six seconds of sound: the writer drains it every kDrainPeriod.
constexpr size_t kRingSamples = size_t(1) << 17;
constexpr auto kDrainPeriod = std::chrono::milliseconds(50);

static void (*g_write)(const int16_t* samples, size_t count) = nullptr;
static int16_t g_ring[kRingSamples];
// Both counters run on from the start and are reduced modulo kRingSamples only to index the ring,
// so their difference is the fill and a full ring can be told from an empty one.
static std::atomic<uint64_t> g_ringWritten{0};
static std::atomic<uint64_t> g_ringRead{0};
static std::atomic<uint64_t> g_ringDropped{0};

static std::thread g_writer;
static std::mutex g_writerMutex;
static std::condition_variable g_writerWake;
static bool g_writerStop = false;

// Writes the pending samples in at most two runs, split where the ring wraps. With 131000 read and
// 131200 written, it passes on 72 samples from slot 131000, then 128 from slot 0.
static void DrainRing() {
  uint64_t end = g_ringWritten.load(std::memory_order_acquire);
  uint64_t at = g_ringRead.load(std::memory_order_relaxed);
  while (at < end) {
    size_t start = size_t(at % kRingSamples);
    size_t run = size_t(std::min<uint64_t>(end - at, kRingSamples - start));
    g_write(g_ring + start, run);
    at += run;
  }
  // Stored only once g_write has returned, because it lets the device thread overwrite these
  // slots.
  g_ringRead.store(at, std::memory_order_release);
}

static void WriterLoop() {
  std::unique_lock<std::mutex> lock(g_writerMutex);
  while (!g_writerStop) {
    g_writerWake.wait_for(lock, kDrainPeriod, [] { return g_writerStop; });
    // Unlocked while writing, so StopRecordWriter can set the flag without waiting for the disk.
    lock.unlock();
    DrainRing();
    lock.lock();
  }
}

void StartRecordWriter(void (*write)(const int16_t* samples, size_t count)) {
  g_write = write;
  g_ringWritten = g_ringRead = g_ringDropped = 0;
  g_writerStop = false;
  g_writer = std::thread(WriterLoop);
}

void PushRecordSamples(const int16_t* samples, size_t count) {
  uint64_t at = g_ringWritten.load(std::memory_order_relaxed);
  uint64_t room = kRingSamples - (at - g_ringRead.load(std::memory_order_acquire));
  size_t take = size_t(std::min<uint64_t>(room, count));
  for (size_t i = 0; i < take; ++i) g_ring[(at + i) % kRingSamples] = samples[i];
  g_ringDropped.fetch_add(count - take, std::memory_order_relaxed);
  // The release store makes the copied samples visible before the count that covers them.
  g_ringWritten.store(at + take, std::memory_order_release);
}

void StopRecordWriter() {
  {
    std::lock_guard<std::mutex> lock(g_writerMutex);
    g_writerStop = true;
  }
  g_writerWake.notify_one();
  g_writer.join();
  // With the thread joined, this one may read the ring; it takes what was pushed after the last
  // drain.
  DrainRing();
  if (uint64_t lost = g_ringDropped.load())
    std::fprintf(stderr, "zelvatro: the recording lost %llu samples\n",
                 static_cast<unsigned long long>(lost));
}
