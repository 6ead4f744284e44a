// The back ends' device-side queues (see wave_queue.h): header checks, the
// output chain with its replayed loop, and the input buffers.
#include "platform/wave/wave_queue.h"

#include <algorithm>
#include <cstring>

// Keeps the device side of the output and input queues, working on the caller's headers and sample
// buffers in place. PlayOutput moves the play index, the offset and the loop state and only marks
// entries finished; their headers go back to the caller when SettleOutput or ResetOutputQueue
// runs. Input needs no such second step, since RecordInput returns each buffer through the
// callback as it fills. Nothing here takes a lock, so calls on the same queue must not overlap.
constexpr uint32_t kBytesPerSample = 2;

// Dropping WHDR_INQUEUE is what lets the header be unprepared or queued again.
static void MarkDone(WaveHeader* header) {
  header->flags = (header->flags | WHDR_DONE) & ~uint32_t(WHDR_INQUEUE);
}

uint32_t PrepareWaveHeader(WaveHeader* header) {
  if (header->flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  if (!header->data && header->bufferLength > 0) return MMSYSERR_INVALPARAM;
  header->flags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

uint32_t UnprepareWaveHeader(WaveHeader* header) {
  if (header->flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->flags &= ~uint32_t(WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

// Shared by both queues: what may be handed to a device.
static uint32_t CheckQueueable(const WaveHeader* header, int count) {
  if (!(header->flags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (header->flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  if (!header->data && header->bufferLength > 0) return MMSYSERR_INVALPARAM;
  if (count >= kMaxQueuedBuffers) return MMSYSERR_NOMEM;
  return MMSYSERR_NOERROR;
}

// --- Output -------------------------------------------------------------

void ClearOutputQueue(OutputQueue* queue) {
  *queue = OutputQueue{};
  // Index 0 is a valid loop start, so -1 stands for being outside a loop.
  queue->loopStart = -1;
}

uint32_t QueueOutput(OutputQueue* queue, WaveHeader* header) {
  uint32_t result = CheckQueueable(header, queue->count);
  if (result != MMSYSERR_NOERROR) return result;
  header->flags = (header->flags & ~uint32_t(WHDR_DONE)) | WHDR_INQUEUE;
  // Pointer, length, flags and loops are copied, so later edits to the header do not change what
  // plays, but the samples are read only when played. An odd last byte is dropped: 5 bytes make 2
  // samples.
  queue->entries[queue->count++] = OutputEntry{
      header, header->data, header->bufferLength / kBytesPerSample, header->flags, header->loops, false};
  return MMSYSERR_NOERROR;
}

// A loops value of 0 plays once. The pass length stays 0 until the first pass has been played
// through and measured.
static void BeginLoop(OutputQueue* queue) {
  queue->loopStart = queue->play;
  queue->loopsLeft = std::max<uint32_t>(queue->entries[queue->play].loops, 1);
  queue->passSamples = 0;
  queue->passSoFar = 0;
}

// At the start of the loop, passes that fit entirely are skipped at once
// (nobody listens to them), so long runs stay cheap.
static uint64_t SkipWholePasses(OutputQueue* queue, uint64_t wanted) {
  if (queue->loopStart != queue->play || queue->offset != 0 || queue->passSamples == 0 ||
      queue->loopsLeft <= 1)
    return 0;
  // The last pass is never skipped, so that EndLoopPass still closes the loop. With 5 passes left
  // of 100 samples and 350 wanted, 3 are skipped, 2 remain and 300 is returned; the other 50 play
  // normally.
  uint64_t passes = std::min<uint64_t>(queue->loopsLeft - 1, wanted / queue->passSamples);
  queue->loopsLeft -= uint32_t(passes);
  return passes * queue->passSamples;
}

static void EndLoopPass(OutputQueue* queue) {
  bool emptyPass = queue->passSoFar == 0;  // all-empty buffers would loop forever
  if (queue->passSamples == 0) queue->passSamples = queue->passSoFar;
  queue->passSoFar = 0;
  if (queue->loopsLeft > 1 && !emptyPass) {
    --queue->loopsLeft;
    queue->play = queue->loopStart;
    return;
  }
  // Entries of a loop are finished together after its last pass, because until then each may be
  // needed again.
  for (int i = queue->loopStart; i <= queue->play; ++i) queue->entries[i].finished = true;
  queue->loopStart = -1;
  ++queue->play;
}

// An entry inside an open loop is passed without being finished. WHDR_ENDLOOP outside a loop has
// no effect.
static void EndOfEntry(OutputQueue* queue) {
  OutputEntry* entry = &queue->entries[queue->play];
  queue->offset = 0;
  if ((entry->flags & WHDR_ENDLOOP) && queue->loopStart >= 0) {
    EndLoopPass(queue);
    return;
  }
  if (queue->loopStart < 0) entry->finished = true;
  ++queue->play;
}

// Returns less than asked when the chain runs out. A null dst advances the queue without copying,
// and only then are whole passes skipped.
uint64_t PlayOutput(OutputQueue* queue, int16_t* dst, uint64_t samples) {
  uint64_t played = 0;
  while (played < samples && queue->play < queue->count) {
    OutputEntry* entry = &queue->entries[queue->play];
    // The loopStart test keeps a replayed first entry, or a second WHDR_BEGINLOOP inside the loop,
    // from restarting the pass count.
    if (queue->offset == 0 && (entry->flags & WHDR_BEGINLOOP) && queue->loopStart < 0) BeginLoop(queue);
    if (!dst) played += SkipWholePasses(queue, samples - played);
    uint64_t take = std::min<uint64_t>(entry->samples - queue->offset, samples - played);
    if (dst && take > 0)
      std::memcpy(dst + played, entry->data + size_t(queue->offset) * kBytesPerSample,
                  size_t(take) * kBytesPerSample);
    queue->offset += uint32_t(take);
    played += take;
    if (queue->loopStart >= 0) queue->passSoFar += take;
    // Checked even when nothing was taken, so an empty buffer is stepped over instead of stalling
    // the loop.
    if (queue->offset >= entry->samples) EndOfEntry(queue);
  }
  queue->position += played;
  return played;
}

// Finished entries always form a run at the front, so removing them only shifts the indexes: with
// 2 done, play 3 becomes 1. An open loop's entries are unfinished, so loopStart cannot fall below
// 0.
void SettleOutput(OutputQueue* queue) {
  int done = 0;
  while (done < queue->count && queue->entries[done].finished) MarkDone(queue->entries[done++].header);
  if (done == 0) return;
  std::memmove(queue->entries, queue->entries + done, sizeof(OutputEntry) * size_t(queue->count - done));
  queue->count -= done;
  queue->play -= done;
  if (queue->loopStart >= 0) queue->loopStart -= done;
}

void ResetOutputQueue(OutputQueue* queue) {
  for (int i = 0; i < queue->count; ++i) MarkDone(queue->entries[i].header);
  ClearOutputQueue(queue);
}

bool OutputQueueHolds(const OutputQueue* queue, const WaveHeader* header) {
  for (int i = 0; i < queue->count; ++i)
    if (queue->entries[i].header == header) return true;
  return false;
}

// The loop the chain is in, or is about to enter at the start of its first
// entry, when its closing entry is queued.
static bool CurrentLoop(const OutputQueue* queue, int* first, int* last) {
  int start = queue->loopStart;
  if (start < 0) {
    if (queue->play >= queue->count || queue->offset != 0 ||
        !(queue->entries[queue->play].flags & WHDR_BEGINLOOP))
      return false;
    start = queue->play;
  }
  // Without a queued closing entry the pass length is unknown, so no loop is reported.
  for (int i = start; i < queue->count; ++i) {
    if (queue->entries[i].flags & WHDR_ENDLOOP) {
      *first = start;
      *last = i;
      return true;
    }
  }
  return false;
}

// A pass of buffers that hold the same samples repeats one buffer; any
// other pass repeats whole.
static uint64_t LoopPeriod(const OutputQueue* queue, int first, int last, uint64_t* pass) {
  const OutputEntry& head = queue->entries[first];
  bool alike = true;
  *pass = 0;
  for (int i = first; i <= last; ++i) {
    const OutputEntry& entry = queue->entries[i];
    *pass += entry.samples;
    // Lengths are compared first, so memcmp never reads past the shorter buffer. Four equal
    // buffers of 512 samples give a pass of 2048 but a period of 512.
    alike = alike && entry.samples == head.samples &&
            (entry.data == head.data ||
             std::memcmp(entry.data, head.data, size_t(head.samples) * kBytesPerSample) == 0);
  }
  return alike ? head.samples : *pass;
}

OutputAhead LookAheadOutput(const OutputQueue* queue, int16_t* dst, uint32_t capacity) {
  // Playing a copy leaves the real position, loop state and finished marks untouched.
  OutputQueue ahead = *queue;
  int first = 0;
  int last = 0;
  uint64_t pass = 0;
  if (CurrentLoop(queue, &first, &last)) {
    uint64_t period = LoopPeriod(queue, first, last, &pass);
    // The span is what the loop still has to play: a pass of 2048 with 3 left and 500 already
    // played gives 5644.
    uint64_t span = queue->loopStart < 0 ? pass * std::max<uint32_t>(queue->entries[first].loops, 1)
                                         : pass * queue->loopsLeft - queue->passSoFar;
    // Less than one period left, or one too long for dst, falls through to plain rendering,
    // reported with a period of 0.
    if (pass > 0 && period <= capacity && span >= period) {
      PlayOutput(&ahead, dst, period);
      return OutputAhead{uint32_t(period), uint32_t(period), span, last + 1 < queue->count};
    }
  }
  uint32_t rendered = uint32_t(PlayOutput(&ahead, dst, capacity));
  return OutputAhead{rendered, 0, rendered, ahead.play < ahead.count};
}

// --- Input --------------------------------------------------------------

void ClearInputQueue(InputQueue* queue) { *queue = InputQueue{}; }

bool InputQueueHolds(const InputQueue* queue, const WaveHeader* header) {
  for (int i = 0; i < queue->count; ++i)
    if (queue->entries[i].header == header) return true;
  return false;
}

uint32_t QueueInput(InputQueue* queue, WaveHeader* header) {
  // Must come before CheckQueueable, which would answer WAVERR_STILLPLAYING for a buffer already
  // queued here.
  if (InputQueueHolds(queue, header)) return MMSYSERR_NOERROR;
  uint32_t result = CheckQueueable(header, queue->count);
  if (result != MMSYSERR_NOERROR) return result;
  header->flags = (header->flags & ~uint32_t(WHDR_DONE)) | WHDR_INQUEUE;
  header->bytesRecorded = 0;
  queue->entries[queue->count++] = InputEntry{header, header->bufferLength / kBytesPerSample};
  return MMSYSERR_NOERROR;
}

// The entry is removed and the fill count cleared before the callback runs, so the callback sees a
// consistent queue.
static void ReturnFirst(InputQueue* queue, FilledFn filled, void* context) {
  WaveHeader* header = queue->entries[0].header;
  header->bytesRecorded = queue->filled * kBytesPerSample;
  MarkDone(header);
  std::memmove(queue->entries, queue->entries + 1, sizeof(InputEntry) * size_t(queue->count - 1));
  --queue->count;
  queue->filled = 0;
  if (filled) filled(context, header);
}

// A null src records silence, and samples left over once the queue is empty are dropped. With two
// buffers of 100 samples, 150 samples return the first and leave 50 in the second.
void RecordInput(InputQueue* queue, const int16_t* src, uint64_t samples, FilledFn filled, void* context) {
  while (queue->count > 0) {
    InputEntry* entry = &queue->entries[0];
    uint64_t take = std::min<uint64_t>(entry->samples - queue->filled, samples);
    char* at = entry->header->data + size_t(queue->filled) * kBytesPerSample;
    if (take > 0 && src) std::memcpy(at, src, size_t(take) * kBytesPerSample);
    if (take > 0 && !src) std::memset(at, 0, size_t(take) * kBytesPerSample);
    if (src) src += take;
    samples -= take;
    queue->filled += uint32_t(take);
    if (queue->filled < entry->samples) return;
    ReturnFirst(queue, filled, context);
  }
}

uint64_t InputSamplesToNextBuffer(const InputQueue* queue) {
  // With nothing queued no buffer can fill, hence the largest value as the distance.
  if (queue->count == 0) return UINT64_MAX;
  return queue->entries[0].samples - queue->filled;
}

// Only the first buffer can be partly filled; the later ones come back with bytesRecorded 0. The
// callback must not queue buffers again, or the loop would not end.
void ResetInputQueue(InputQueue* queue, FilledFn filled, void* context) {
  while (queue->count > 0) ReturnFirst(queue, filled, context);
}
