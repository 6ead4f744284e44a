// The SDL2 wave back end of the window front end (started through
// platform/wave/wave_backend.h).
#pragma once
#include <cstdint>
#include <string>

#include "platform/wave/wave_backend.h"

extern const WaveDriver kSdlWave;
int ListSdlAudioDevices();
// The window front end passes on SDL_AUDIODEVICEREMOVED: a lost device is
// reported once on standard error and the program goes on.
void NoteSdlAudioDeviceRemoved(uint32_t which, bool capture);
