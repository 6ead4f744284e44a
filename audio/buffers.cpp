// The two rings of five buffers, each a data block and a separate header from
// the local heap, prepared for its device.
#include "audio/audio.h"
#include "audio/internal.h"
#include "platform/core/memory.h"

using PrepareFn = uint32_t (*)(WaveHeader* header);
using UnprepareFn = void (*)(WaveHeader* header);

// These four bind a device's handle so that BuildRing and FreeRing can serve both rings. The
// handle is read at each call, so the device must be open when buffers are made and still open
// when they are freed; CloseAudio keeps that order.
static uint32_t PrepareOut(WaveHeader* h) { return WaveOutPrepareHeader(g_waveOut, h, kWaveHeaderSize); }
static uint32_t PrepareIn(WaveHeader* h) { return WaveInPrepareHeader(g_waveIn, h, kWaveHeaderSize); }
static void UnprepareOut(WaveHeader* h) { WaveOutUnprepareHeader(g_waveOut, h, kWaveHeaderSize); }
static void UnprepareIn(WaveHeader* h) { WaveInUnprepareHeader(g_waveIn, h, kWaveHeaderSize); }

// Fills slots from 0 upward and stops at the first failure; returns the count.
static int32_t BuildRing(WaveHeader** headers, char** data, uint32_t bytes, PrepareFn prepare) {
  int32_t count = 0;
  for (int32_t i = 0; i < kAudioBufferCount; ++i) {
    data[i] = static_cast<char*>(LocalAllocZeroed(bytes));
    if (!data[i]) break;
    headers[i] = static_cast<WaveHeader*>(LocalAllocZeroed(kWaveHeaderSize));
    if (!headers[i]) {
      // A slot ends up with both its blocks or neither.
      LocalFree(data[i]);
      data[i] = nullptr;
      break;
    }
    // The header must describe its data before it is prepared; its other fields start at zero.
    headers[i]->data = data[i];
    headers[i]->bufferLength = bytes;
    if (prepare(headers[i]) != MMSYSERR_NOERROR) {
      LocalFree(headers[i]);
      LocalFree(data[i]);
      headers[i] = nullptr;
      data[i] = nullptr;
      break;
    }
    // Counts complete slots only, so with a count of 3 slots 0 to 2 are usable and the rest are
    // null. A short ring is accepted.
    ++count;
  }
  return count;
}

int AllocateAudioBuffers() {
  g_inIndex = 0;
  FreeAudioBuffers();
  if (g_playEnabled) {
    // OpenOutputDevice reports success even when no device took the format, so the null handle is
    // caught here.
    if (!g_waveOut) return 1;
    g_outCount = BuildRing(g_outHeaders, g_outData, g_outBytes, PrepareOut);
    if (g_outCount == 0) return 1;
    // Added with |= to keep the flag that preparing has set. The loop runs from slot 0 to the last
    // slot built; a ring of one buffer carries both flags on the same header.
    g_outHeaders[0]->flags |= WHDR_BEGINLOOP;
    g_outHeaders[0]->loops = kLoopPasses;
    g_outHeaders[g_outCount - 1]->flags |= WHDR_ENDLOOP;
  }
  if (g_recordEnabled) {
    if (!g_waveIn) return 1;
    g_inCount = BuildRing(g_inHeaders, g_inData, g_inBytes, PrepareIn);
    return g_inCount == 0 ? 1 : 0;
  }
  return 0;
}

// Goes through every slot whatever the count, and clears the pointers so that a repeated call
// finds nothing to free. A header is unprepared while its memory still exists.
static void FreeRing(WaveHeader** headers, char** data, UnprepareFn unprepare) {
  for (int32_t i = 0; i < kAudioBufferCount; ++i) {
    if (headers[i]) {
      unprepare(headers[i]);
      LocalFree(headers[i]);
      headers[i] = nullptr;
    }
    if (data[i]) {
      LocalFree(data[i]);
      data[i] = nullptr;
    }
  }
}

// The counts go with the buffers: no usable buffer remains.
int FreeAudioBuffers() {
  FreeRing(g_outHeaders, g_outData, UnprepareOut);
  FreeRing(g_inHeaders, g_inData, UnprepareIn);
  g_outCount = g_inCount = 0;
  return 0;
}
