// The --record file: everything the output device plays, as a 22050 Hz 16-bit
// mono WAV. It is written to a temporary beside its name (see
// platform/core/output_file.h) and renamed onto the name when the run ends
// (also on SIGTERM and SIGINT), so the name only ever holds a complete
// recording. A killed run leaves the temporary NAME.XXXXXX.part, a valid WAV
// of all but its last piece (kWavPieceBytes, about six seconds). A device or
// FIFO is written straight through.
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
// Writes what is still pending and puts the file under its name; safe to
// call twice. When a write had failed, it reports that on standard error and
// removes the temporary instead.
void CloseWaveRecording();
// The run failed or never really ran: the next close removes the temporary
// instead of finishing the file.
void DiscardWaveRecording();
// True once a recording was not completed: removed after a failed write, or
// stopped at the most a WAV file holds (both reported on standard error).
bool WaveRecordingFailed();
