// The two wave devices: opening, closing and the whole-engine open and close.
#include "audio/audio.h"

#include "audio/internal.h"

WaveOut g_waveOut = nullptr;
WaveIn g_waveIn = nullptr;
bool g_playEnabled = false, g_recordEnabled = false;
bool g_outOpen = false, g_inOpen = false;
bool g_audioOpen = false;
WaveFormat g_outFormat, g_inFormat;
uint32_t g_outBytes = 0, g_inBytes = 0;
WaveHeader* g_outHeaders[kAudioBufferCount];
WaveHeader* g_inHeaders[kAudioBufferCount];
char* g_outData[kAudioBufferCount];
char* g_inData[kAudioBufferCount];
int32_t g_outCount = 0, g_inCount = 0;
int32_t g_inIndex = 0;
Window g_audioWindow = nullptr;

static uint32_t g_rate = 0;

static void FillFormat(WaveFormat* format) {
  format->formatTag = WAVE_FORMAT_PCM;
  format->channels = 1;
  format->samplesPerSec = g_rate;
  format->bitsPerSample = kBitsPerSample;
  format->blockAlign = kBitsPerSample / 8;
  format->avgBytesPerSec = g_rate * (kBitsPerSample / 8);
  format->cbSize = 0;
}

// The first device that accepts the format; none at all is not an error here
// (the empty handle fails the buffer allocation).
uint32_t OpenOutputDevice(Window window) {
  if (g_outOpen) CloseOutputDevice();
  FillFormat(&g_outFormat);
  g_outOpen = false;
  for (uint32_t device = 0; device < WaveOutGetDeviceCount(); ++device) {
    if (WaveOutQueryFormat(device, &g_outFormat) != MMSYSERR_NOERROR) continue;
    uint32_t result = WaveOutOpen(&g_waveOut, device, &g_outFormat, window);
    if (result != MMSYSERR_NOERROR) return result;
    g_outOpen = true;
    return 0;
  }
  return 0;
}

uint32_t OpenInputDevice(Window window) {
  if (g_inOpen) CloseInputDevice();
  FillFormat(&g_inFormat);
  uint32_t result = WaveInOpen(&g_waveIn, kWaveMapper, &g_inFormat, window);
  if (result != MMSYSERR_NOERROR) return result;
  if (!g_waveIn) return 1;
  g_inOpen = true;
  return 0;
}

// The handles are emptied too, so a later failed open cannot leave a closed
// device looking usable.
void CloseOutputDevice() {
  if (g_waveOut) WaveOutClose(g_waveOut);
  g_waveOut = nullptr;
  g_outOpen = false;
}

void CloseInputDevice() {
  if (g_inOpen) {
    WaveInReset(g_waveIn);
    WaveInClose(g_waveIn);
  }
  g_waveIn = nullptr;
  g_inOpen = false;
}

static void ClearBufferPointers() {
  for (int32_t i = 0; i < kAudioBufferCount; ++i) {
    g_outHeaders[i] = g_inHeaders[i] = nullptr;
    g_outData[i] = g_inData[i] = nullptr;
  }
}

int OpenAudio(int play, int record, uint32_t rate, uint32_t samplesPerBuffer, Window window) {
  if (g_audioOpen) CloseAudio();
  g_audioOpen = false;
  g_audioWindow = window;
  g_outBytes = g_inBytes = (kBitsPerSample / 8) * samplesPerBuffer;
  g_recordEnabled = record != 0;
  g_playEnabled = play != 0;
  g_rate = rate;
  ClearBufferPointers();
  if (play) {
    // No system sound player holds the device here; the retry stays.
    if (OpenOutputDevice(window) != 0 && OpenOutputDevice(window) != 0) return 1;
    WaveOutPause(g_waveOut);
  }
  if (record) {
    if (OpenInputDevice(window) != 0) return 1;
    WaveInStop(g_waveIn);
  }
  if (AllocateAudioBuffers() != 0) {
    FreeAudioBuffers();
    return 1;
  }
  g_audioOpen = true;
  return 0;
}

int CloseAudio() {
  if (g_outOpen) WaveOutReset(g_waveOut);
  if (g_inOpen) WaveInReset(g_waveIn);
  FreeAudioBuffers();
  if (g_playEnabled) CloseOutputDevice();
  if (g_recordEnabled) CloseInputDevice();
  return 0;
}
