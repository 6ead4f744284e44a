// WAV files under the --record writer and the --mic reader: libsndfile
// natively (platform/native/wav_sndfile.cpp), our own reader and writer where
// it is missing (platform/portable/wav_file.cpp). Errors are the reason only;
// the callers name the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A 22050 Hz 16-bit mono PCM file whose header is kept current after every
// write, so it is complete whenever the program ends.
struct WavWriter;
WavWriter* CreateWav(const std::string& path, std::string* error);
bool WriteWav(WavWriter* file, const int16_t* samples, size_t count, std::string* error);
void CloseWav(WavWriter* file);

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
