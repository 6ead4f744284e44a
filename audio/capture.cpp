// Microphone capture: the input ring cycles through the device, each complete
// buffer replacing the Microphone's block.
#include <cstring>

#include "audio/audio.h"
#include "audio/internal.h"
#include "state/model.h"
#include "platform/core/window.h"
#include "platform/ui/dialog.h"
#include "resources/ids.h"

constexpr uint32_t kRecordedBlockBytes = 2 * kSamplesPerBlock;

// The ring slot of the buffer that the current MM_WIM_DATA announced.
static int32_t g_returnedSlot = -1;

int StartCapture() {
  if (!g_recordEnabled) return 0;
  if (g_inCount <= 0) return 1;
  for (int32_t i = 0; i < g_inCount; ++i) {
    WaveHeader* header = g_inHeaders[i];
    if (!(header->flags & WHDR_PREPARED) ||
        WaveInAddBuffer(g_waveIn, header, kWaveHeaderSize) != MMSYSERR_NOERROR) {
      --g_inCount;
      break;
    }
  }
  if (g_inCount <= 0) return 1;
  WaveInStart(g_waveIn);
  g_inIndex = 0;
  return 0;
}

static int32_t RingSlotOf(const WaveHeader* header) {
  for (int32_t i = 0; i < kAudioBufferCount; ++i)
    if (g_inHeaders[i] == header) return i;
  return -1;
}

static void CopyRecordedBlock(const WaveHeader* header) {
  if (g_micModule == -1 || header->bytesRecorded != kRecordedBlockBytes) return;
  int16_t* samples = g_modules[g_micModule].samples;
  if (samples) std::memcpy(samples, header->data, kRecordedBlockBytes);
}

// An announcement that is out of date is ignored: a header not in the ring
// (left over from a ring since freed), or one the device holds again (a
// reset returned it and it was queued again before this message arrived).
static bool IsReturnedBuffer(const WaveHeader* header, int32_t slot) {
  if (slot < 0 || WaveInHoldsBuffer(g_waveIn, header)) return false;
  return (header->flags & WHDR_DONE) != 0;
}

// Reports a failed re-queue itself ("Unable to return audio buffer", then
// WM_CLOSE to the main window).
int OnWaveInData(WaveHeader* header) {
  if (!header) return 0;
  int32_t slot = RingSlotOf(header);
  if (!IsReturnedBuffer(header, slot)) return 0;
  CopyRecordedBlock(header);
  g_returnedSlot = slot;
  uint32_t result = RequeueCaptureBuffer();
  g_returnedSlot = -1;
  if (result == MMSYSERR_NOERROR) return 0;
  MessageBox(g_audioWindow, u"Unable to return audio buffer", u"Error", MB_OK);
  SendMessage(g_audioWindow, WM_CLOSE, 0, 0);
  return 0;
}

// The device returns buffers in the order they were queued, which is not the
// ring's order once a queueing stopped part-way or a reset returned them all:
// the index follows the buffer that actually came back.
uint32_t RequeueCaptureBuffer() {
  if (g_returnedSlot >= 0) g_inIndex = g_returnedSlot;
  if (g_inCount <= 0 || !g_inHeaders[g_inIndex]) return MMSYSERR_INVALHANDLE;  // no ring
  WaveHeader* header = g_inHeaders[g_inIndex];
  uint32_t result = WaveInUnprepareHeader(g_waveIn, header, kWaveHeaderSize);
  if (result != MMSYSERR_NOERROR) return result;
  *header = WaveHeader{};
  header->data = g_inData[g_inIndex];
  header->bufferLength = g_inBytes;
  result = WaveInPrepareHeader(g_waveIn, header, kWaveHeaderSize);
  if (result != MMSYSERR_NOERROR) return result;
  result = WaveInAddBuffer(g_waveIn, header, kWaveHeaderSize);
  g_inIndex = (g_inIndex + 1) % g_inCount;
  return result;
}

void OnCaptureTimer() {
  PostMessage(g_audioWindow, WM_COMMAND, WParam(ID_EVALUATE), 0);
  if (g_micModule != -1) SetTimer(g_audioWindow, ID_CAPTURE_TIMER, kCapturePeriodMs);
}
