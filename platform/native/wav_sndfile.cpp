// The --mic reader through libsndfile (every build writes with platform/wave/wav_write.cpp).
#include <sndfile.h>
#include "platform/wave/wav_file.h"
#include "platform/wave/wave_backend.h"

// Reads sound files through libsndfile. OpenWav fills in the length, rate and channels and
// allocates the reader, the two read functions continue from the current position, and CloseWav
// frees both the handle and the reader.
struct WavReader {
  SNDFILE* file;
};

WavReader* OpenWav(const std::string& path, WavInfo* info, std::string* error) {
  SF_INFO sf{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &sf);
  // There is no handle to ask after a failed open, so the error text comes from the null handle.
  if (!file) {
    *error = sf_strerror(nullptr);
    return nullptr;
  }
  *info = WavInfo{int64_t(sf.frames), sf.samplerate, sf.channels};
  return new WavReader{file};
}

size_t ReadWavShorts(WavReader* file, int16_t* frames, size_t count) {
  // Counts are in frames, so the buffer must hold count times the channel number of samples.
  return size_t(sf_readf_short(file->file, frames, sf_count_t(count)));
}

size_t ReadWavDoubles(WavReader* file, double* frames, size_t count) {
  return size_t(sf_readf_double(file->file, frames, sf_count_t(count)));
}

std::string WavReadError(WavReader* file) {
  return sf_error(file->file) == SF_ERR_NO_ERROR ? std::string() : sf_strerror(file->file);
}

void CloseWav(WavReader* file) {
  sf_close(file->file);
  delete file;
}
