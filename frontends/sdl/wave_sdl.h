// The SDL2 wave back end of the window front end (started through
// platform/wave/wave_backend.h).
#pragma once
#include <string>

#include "platform/wave/wave_backend.h"

extern const WaveDriver kSdlWave;
int ListSdlAudioDevices();
