// WAV files through libsndfile.
#include <sndfile.h>
#include "platform/wave/wav_file.h"
#include "platform/wave/wave_backend.h"

struct WavWriter {
  SNDFILE* file;
};
struct WavReader {
  SNDFILE* file;
};

WavWriter* CreateWav(const std::string& path, std::string* error) {
  SF_INFO info{};
  info.samplerate = int(kWaveRate);
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    *error = sf_strerror(nullptr);
    return nullptr;
  }
  sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
  return new WavWriter{file};
}

bool WriteWav(WavWriter* file, const int16_t* samples, size_t count, std::string* error) {
  if (sf_write_short(file->file, samples, sf_count_t(count)) == sf_count_t(count)) return true;
  *error = sf_strerror(file->file);
  return false;
}

void CloseWav(WavWriter* file) {
  sf_close(file->file);
  delete file;
}

WavReader* OpenWav(const std::string& path, WavInfo* info, std::string* error) {
  SF_INFO sf{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &sf);
  if (!file) {
    *error = sf_strerror(nullptr);
    return nullptr;
  }
  *info = WavInfo{int64_t(sf.frames), sf.samplerate, sf.channels};
  return new WavReader{file};
}

size_t ReadWavShorts(WavReader* file, int16_t* frames, size_t count) {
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
