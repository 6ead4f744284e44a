// The audio engine: the two wave devices, their five-buffer rings, the looped
// output and microphone capture. GUI thread only.
#pragma once
#include <cstdint>
#include "platform/core/types.h"
#include "platform/wave/wave.h"

// Every result is 0 for success and non-zero for failure (1, or the
// device's error code).

// The window receives the devices' notifications and the capture's (the
// evaluate command, the capture timer, a failed re-queue's box and close).
int OpenAudio(int play, int record, uint32_t rate, uint32_t samplesPerBuffer, Window window);
int StartPlaybackLoop();
int StartCapture();
int FillPlaybackBuffers(const int16_t* block);
uint32_t GetOutputBufferBytes();
uint32_t PauseOutput();
uint32_t RestartOutput();
uint32_t ResetOutput();
uint32_t ResetInput();
int CloseAudio();

// Capture flow.
// MM_WIM_DATA; always 0. A failed re-queue is reported here ("Unable to
// return audio buffer", then WM_CLOSE to the window OpenAudio was given).
int OnWaveInData(WaveHeader* header);
uint32_t RequeueCaptureBuffer();
void OnCaptureTimer();
