// The --record file: everything the output device plays, as a 22050 Hz 16-bit
// mono WAV. The header is kept current after every write, so the file is
// complete whenever the program ends.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// threaded: samples arrive on a real-time device thread and are handed over
// through a preallocated lock-free ring to a writer thread; otherwise they are
// written at once on the calling thread.
bool OpenWaveRecording(const std::string& path, bool threaded, std::string* error);
bool IsWaveRecording();
// Never blocks or allocates in threaded mode.
void RecordPlayedSamples(const int16_t* samples, size_t count);
// Writes what is still pending and closes the file; safe to call twice.
// When a write had failed, it reports that on standard error and removes
// the file instead.
void CloseWaveRecording();
// The run failed: the next close removes the file instead of finishing it.
void DiscardWaveRecording();
// True once a closed recording was removed after a failed write.
bool WaveRecordingLost();
