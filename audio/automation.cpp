// The audio engine's part of the state output, read from the devices
// themselves rather than from what the program last asked of them.
#include "audio/automation.h"

#include "audio/internal.h"

void AudioStateJson(nlohmann::json& state) {
  bool paused = false, recording = false, lost = false;
  uint64_t position = 0;
  if (g_outOpen) {
    WaveOutGetPaused(g_waveOut, &paused);
    WaveOutGetPosition(g_waveOut, &position);
    lost = WaveOutLost(g_waveOut);
  }
  if (g_inOpen) WaveInGetStarted(g_waveIn, &recording);
  state["audio"] = {
      {"outputOpen", g_outOpen}, {"outputPaused", paused},      {"outputPosition", position},
      {"outputLost", lost},      {"inputRecording", recording}, {"outCount", g_outCount},
      {"inCount", g_inCount},
  };
}
