// Device-side queues shared by the wave back ends: the output chain with its
// replayed loop, and the input buffers that fill in order. A back end calls
// these under its own lock; nothing here allocates.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/wave/wave.h"

constexpr int kMaxQueuedBuffers = 16;

uint32_t PrepareWaveHeader(WaveHeader* header);
uint32_t UnprepareWaveHeader(WaveHeader* header);

struct OutputEntry {
  WaveHeader* header;
  const char* data;  // cached at write: the playing side never reads the header
  uint32_t samples;
  uint32_t flags;
  uint32_t loops;
  bool finished;
};

struct OutputQueue {
  OutputEntry entries[kMaxQueuedBuffers];
  int count;
  int play;              // entry being played
  uint32_t offset;       // samples played of it
  int loopStart;         // -1: not inside a loop
  uint32_t loopsLeft;    // passes still to play, this one included
  uint64_t passSamples;  // length of one pass, once the first pass has ended
  uint64_t passSoFar;
  uint64_t position;  // samples played since the last reset
};

void ClearOutputQueue(OutputQueue* queue);
uint32_t QueueOutput(OutputQueue* queue, WaveHeader* header);
// Plays up to `samples` samples into dst (nullptr: only advance); returns how
// many were played. Safe on the device thread: touches no header.
uint64_t PlayOutput(OutputQueue* queue, int16_t* dst, uint64_t samples);
// Hands finished headers back (WHDR_DONE); GUI side only.
void SettleOutput(OutputQueue* queue);
// Returns every queued header marked done and rewinds the position.
void ResetOutputQueue(OutputQueue* queue);
bool OutputQueueHolds(const OutputQueue* queue, const WaveHeader* header);

// What the chain plays from its position on, for a device that plays by
// itself: dst receives `rendered` samples (at most capacity). When `period`
// is not 0 they are one period (rendered == period) that repeats for `span`
// samples in all: the chain is inside a loop whose pass repeats them.
// Otherwise span == rendered. `more`: the chain goes on after span.
struct OutputAhead {
  uint32_t rendered;
  uint32_t period;
  uint64_t span;
  bool more;
};
OutputAhead LookAheadOutput(const OutputQueue* queue, int16_t* dst, uint32_t capacity);

using FilledFn = void (*)(void* context, WaveHeader* header);

struct InputEntry {
  WaveHeader* header;
  uint32_t samples;
};

struct InputQueue {
  InputEntry entries[kMaxQueuedBuffers];
  int count;
  uint32_t filled;  // samples recorded into the first entry
};

void ClearInputQueue(InputQueue* queue);
// A header already in the queue stays where it is and the call succeeds.
uint32_t QueueInput(InputQueue* queue, WaveHeader* header);
// Records samples (nullptr: silence) into the queued buffers; each buffer that
// becomes full is marked done and handed to filled. Samples with no buffer to
// take them are lost, as on a real device.
void RecordInput(InputQueue* queue, const int16_t* src, uint64_t samples, FilledFn filled, void* context);
// Samples the first queued buffer still needs (UINT64_MAX when none is queued).
uint64_t InputSamplesToNextBuffer(const InputQueue* queue);
// Returns every queued buffer, the first with what it holds, in queue order.
void ResetInputQueue(InputQueue* queue, FilledFn filled, void* context);
bool InputQueueHolds(const InputQueue* queue, const WaveHeader* header);
