#include "audio/automation.h"

#include "audio/audio.h"

void AudioStateJson(nlohmann::json& state) {
  bool paused = false, recording = false;
  uint64_t position = 0;
  if (g_outOpen) {
    WaveOutGetPaused(g_waveOut, &paused);
    WaveOutGetPosition(g_waveOut, &position);
  }
  if (g_inOpen) WaveInGetStarted(g_waveIn, &recording);
  state["audio"] = {
      {"outputOpen", g_outOpen},     {"outputPaused", paused}, {"outputPosition", position},
      {"inputRecording", recording}, {"outCount", g_outCount}, {"inCount", g_inCount},
  };
}
