// The web build's own WAV reader against libsndfile: the same header facts
// and the same samples, for every encoding it reads.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>
#include <cmath>
#include <string>
#include <vector>
#include "platform/wave/wav_file.h"

namespace {

// Each case writes one short file with libsndfile, decodes it there as doubles and as shorts, then
// decodes it again with OpenWav and the ReadWav calls and compares the two results. The reference
// is libsndfile's decoding and not the doubles written, because an integer encoding cannot hold
// those exactly. Temp puts the process id into the name so that test processes running side by
// side do not share a file.
std::string Temp(const std::string& name) {
  return "/tmp/zv_portable_" + std::to_string(getpid()) + "_" + name;
}

TEST(PortableWav, ReadsEveryEncodingAsLibsndfileDoes) {
  struct Case {
    const char* what;
    int format, rate, channels;
  };
  const Case cases[] = {
      {"8-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1},
      {"16-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1},
      {"16-bit stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2},
      {"24-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 1},
      {"32-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 22050, 2},
      {"float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1},
      {"double", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 16000, 1},
      {"extensible 16-bit", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 22050, 2},
      {"extensible float", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 22050, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = Temp("read.wav");
    // Full scale both ways, beyond it, and everything between.
    std::vector<double> written;
    // Of the first 100 values only i = 99 passes full scale: 1.2 * sin(0.99) is about 1.003.
    for (int i = 0; i < 3000; ++i) written.push_back(std::sin(i * 0.01) * (i < 100 ? 1.2 : 0.9));
    written.insert(written.end(), {1.0, -1.0, 0.0, 1.0 / 32768, -1.0 / 32768});
    SF_INFO info{0, c.rate, c.channels, c.format, 0, 0};
    SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
    // The count is in frames: 3005 values make 3005 mono frames but 1502 stereo ones, and the odd
    // last value is left out.
    sf_writef_double(out, written.data(), sf_count_t(written.size()) / c.channels);
    sf_close(out);

    SF_INFO expected{};
    SNDFILE* reference = sf_open(path.c_str(), SFM_READ, &expected);
    ASSERT_NE(reference, nullptr);
    std::vector<double> want(size_t(expected.frames) * size_t(c.channels));
    sf_readf_double(reference, want.data(), expected.frames);
    // The first read left the position at the end, so without the seek the shorts would stay zero.
    sf_seek(reference, 0, SEEK_SET);
    std::vector<int16_t> wantShorts(want.size());
    sf_readf_short(reference, wantShorts.data(), expected.frames);
    sf_close(reference);

    WavInfo got{};
    std::string error;
    WavReader* in = OpenWav(path, &got, &error);
    ASSERT_NE(in, nullptr) << error;
    EXPECT_EQ(got.frames, expected.frames);
    EXPECT_EQ(got.rate, expected.samplerate);
    EXPECT_EQ(got.channels, expected.channels);
    std::vector<double> read(want.size());
    // In pieces, as the mic reader reads.
    size_t frames = 0;
    // Counts are frames, so the offset is multiplied by the channels. Mono asks for 1000 frames
    // even when 5 are left and relies on the reader stopping at the end of the data.
    for (size_t n; (n = ReadWavDoubles(in, read.data() + frames * size_t(c.channels), 1000)) > 0;)
      frames += n;
    EXPECT_EQ(frames, size_t(expected.frames));
    // A return of 0 ends the loop whatever the cause, so the error text is checked separately.
    EXPECT_EQ(WavReadError(in), "");
    CloseWav(in);
    in = OpenWav(path, &got, &error);
    ASSERT_NE(in, nullptr);
    std::vector<int16_t> shorts(want.size());
    EXPECT_EQ(ReadWavShorts(in, shorts.data(), size_t(got.frames)), size_t(expected.frames));
    CloseWav(in);
    for (size_t i = 0; i < want.size(); ++i) {
      // Exact equality, with no tolerance even for doubles: both readers must scale alike.
      ASSERT_EQ(read[i], want[i]) << "sample " << i;
      ASSERT_EQ(shorts[i], wantShorts[i]) << "sample " << i;
    }
    std::remove(path.c_str());
  }
}

}  // namespace
