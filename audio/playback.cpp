// The output loop: queued once, then only paused, restarted and rewritten in
// place.
#include "audio/audio.h"

#include <cstring>

#include "audio/internal.h"

int StartPlaybackLoop() {
  if (!g_playEnabled) return 0;
  WaveOutReset(g_waveOut);
  if (g_outCount <= 0) return 1;
  for (int32_t i = 0; i < g_outCount; ++i) {
    WaveHeader* header = g_outHeaders[i];
    if (!(header->flags & WHDR_PREPARED) ||
        WaveOutWrite(g_waveOut, header, kWaveHeaderSize) != MMSYSERR_NOERROR) {
      --g_outCount;
      break;
    }
  }
  return g_outCount > 0 ? 0 : 1;
}

// The device keeps playing the same buffers; the lock only keeps it from
// reading a buffer while it is half rewritten.
int FillPlaybackBuffers(const int16_t* block) {
  WaveOutLockBuffers(g_waveOut);
  for (int32_t i = 0; i < g_outCount; ++i) std::memcpy(g_outData[i], block, g_outBytes);
  WaveOutUnlockBuffers(g_waveOut);
  return 0;
}

uint32_t GetOutputBufferBytes() { return g_outBytes; }
uint32_t PauseOutput() { return WaveOutPause(g_waveOut); }
uint32_t RestartOutput() { return WaveOutRestart(g_waveOut); }
uint32_t ResetOutput() { return WaveOutReset(g_waveOut); }
uint32_t ResetInput() { return WaveInReset(g_waveIn); }
