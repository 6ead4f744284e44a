// The SDL2 wave back end of the window front end (started through
// platform/wave_backend.h).
#pragma once
#include <string>

#include "platform/wave_backend.h"

bool StartSdlWave(const WaveOptions& options, std::string* error);
void StopSdlWave();
int ListSdlAudioDevices();
