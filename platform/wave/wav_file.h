// WAV files under the --record writer and the --mic reader: libsndfile
// natively (platform/native/wav_sndfile.cpp), our own reader and writer where
// it is missing (platform/portable/wav_file.cpp). Errors are the reason only;
// the callers name the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A 22050 Hz 16-bit mono PCM file, written in large pieces to a descriptor
// (platform/wave/wav_write.cpp, one writer for every build). On a seekable
// file the header states the data written so far after every piece, so a
// killed run's file is a valid WAV of all but its last piece; on a pipe or
// device it claims the largest size, as streamed WAVs do.
struct WavWriter;
// The most sound data a WAV header can state: its sizes are 32 bits.
constexpr uint64_t kMaxWavDataBytes = 0xFFFFFFFFu - 36 - 1;  // even, so whole samples
constexpr size_t kWavPieceBytes = size_t(1) << 18;
// With output, each piece is flushed ahead (FlushOutputAhead) once written.
struct OutputFile;
WavWriter* CreateWav(int fd, bool seekable, std::string* error, const OutputFile* output = nullptr);
// Samples past maxDataBytes are refused whole: false with an empty *error
// (WavRoom says how many still fit).
bool WriteWav(WavWriter* file, const int16_t* samples, size_t count, std::string* error);
size_t WavRoom(const WavWriter* file);
// Writes what is buffered and the final header; the descriptor stays open.
bool FinishWav(WavWriter* file, std::string* error);
void FreeWav(WavWriter* file);
// For tests: a smaller limit than kMaxWavDataBytes for the writers made next.
void SetWavDataLimit(uint64_t bytes);

struct WavInfo {
  int64_t frames;
  int rate, channels;
};
struct WavReader;
WavReader* OpenWav(const std::string& path, WavInfo* info, std::string* error);
// Up to count frames (channels samples each); returns the frames read.
size_t ReadWavShorts(WavReader* file, int16_t* frames, size_t count);
size_t ReadWavDoubles(WavReader* file, double* frames, size_t count);  // normalised to +-1
// Why reading stopped short of the frames the file holds; empty when it did not.
std::string WavReadError(WavReader* file);
void CloseWav(WavReader* file);
