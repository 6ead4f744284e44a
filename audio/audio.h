// The audio engine: the two wave devices, their five-buffer rings, the looped
// output and microphone capture. GUI thread only.
#pragma once
#include <cstdint>
#include "platform/core/types.h"
#include "platform/wave/wave.h"

constexpr int32_t kAudioBufferCount = 5;
constexpr uint32_t kLoopPasses = 1000000;
constexpr uint16_t kBitsPerSample = 16;

// Device and ring state.
extern WaveOut g_waveOut;
extern WaveIn g_waveIn;
extern bool g_playEnabled, g_recordEnabled;
extern bool g_outOpen, g_inOpen;
extern bool g_audioOpen;
extern WaveFormat g_outFormat, g_inFormat;
extern uint32_t g_outBytes, g_inBytes;
extern WaveHeader* g_outHeaders[kAudioBufferCount];
extern WaveHeader* g_inHeaders[kAudioBufferCount];
extern char* g_outData[kAudioBufferCount];
extern char* g_inData[kAudioBufferCount];
extern int32_t g_outCount, g_inCount;
extern int32_t g_inIndex;

// 1 success, 0 failure.
int OpenAudio(int play, int record, uint32_t rate, uint32_t samplesPerBuffer, Window window);
int StartPlaybackLoop();  // 0 success, 1 failure
int StartCapture();       // 0 success, 1 failure
int FillPlaybackBuffers(const int16_t* block);
uint32_t GetOutputBufferBytes();
uint32_t PauseOutput();
uint32_t RestartOutput();
uint32_t ResetOutput();
uint32_t ResetInput();
int CloseAudio();

// Capture flow.
// MM_WIM_DATA; always 0. A failed re-queue is reported here ("Unable to
// return audio buffer", then WM_CLOSE to g_mainWindow).
int OnWaveInData(WaveHeader* header);
uint32_t RequeueCaptureBuffer();
void OnCaptureTimer();
