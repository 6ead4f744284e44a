// The audio engine's own steps, shared by its files.
#pragma once
#include <cstdint>
#include "platform/core/types.h"
#include "platform/wave/wave.h"

constexpr uint32_t kWaveHeaderSize = sizeof(WaveHeader);
constexpr int32_t kAudioBufferCount = 5;
constexpr uint32_t kLoopPasses = 1000000;
constexpr uint16_t kBitsPerSample = 16;

// Device and ring state; audio's own tests read it too.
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

// The window OpenAudio was given, which gets the capture's notifications.
extern Window g_audioWindow;

uint32_t OpenOutputDevice(Window window);
uint32_t OpenInputDevice(Window window);
void CloseOutputDevice();
void CloseInputDevice();
int AllocateAudioBuffers();
int FreeAudioBuffers();
