// Capture routing end to end: recorded buffers (MM_WIM_DATA) fill the
// Microphone's block and the capture timer's evaluations carry it to the output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "resources/ids.h"
#include "tests/e2e/e2e.h"
#include "tests/support/process.h"

using nlohmann::json;

namespace {

// The 16-bit samples of a mono PCM WAV file.
std::vector<int16_t> ReadWavSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  size_t pos = 12;  // after "RIFF", the size and "WAVE"
  while (pos + 8 <= bytes.size()) {
    uint32_t size;
    std::memcpy(&size, bytes.data() + pos + 4, 4);
    if (bytes.compare(pos, 4, "data") == 0) {
      size = std::min<uint32_t>(size, uint32_t(bytes.size() - pos - 8));
      std::vector<int16_t> samples(size / 2);
      std::memcpy(samples.data(), bytes.data() + pos + 8, samples.size() * 2);
      return samples;
    }
    pos += 8 + size + (size & 1);
  }
  return {};
}

TEST(Capture, MicrophoneWiredToTheSpeakerIsHeard) {
  if (!HaveTool("sox")) GTEST_SKIP() << "no sox";
  std::string mic = TempPath("mic.wav");
  std::string record = TempPath("record.wav");
  ASSERT_EQ(RunQuietly({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", mic, "synth", "6", "sine", "1000",
                        "vol", "0.5"}),
            0);
  const json& start = PlainStartState();
  // The new Microphone sits at the diagram's middle (120, 103); its output
  // side is just right of its icon.
  int y = 103 + kDiagramScreenTop;
  nlohmann::json speaker = start["patch"]["modules"][0]["rect"];
  int speakerX = (speaker[0].get<int>() + speaker[2].get<int>()) / 2;
  std::string script = TapToolbar(ID_ADD_MICROPHONE) + "tap 185 " + std::to_string(100 + kDiagramScreenTop) +
                       "\n" +  // the link into the Speaker
                       TapToolbar(ID_DELETE) + "drag 132 " + std::to_string(y) + " " +
                       std::to_string(speakerX) + " " + std::to_string(y - 3) + "\n" + TapPlay() +
                       "wait 3000\nstate -\n";
  RunResult run = RunZelvatro(script, {"--mic", mic, "--record", record});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.states.size(), 1u);
  EXPECT_EQ(run.states[0]["patch"]["modules"][0]["inputs"], json({6}));
  EXPECT_EQ(run.states[0]["patch"]["playing"], true);
  std::vector<int16_t> samples = ReadWavSamples(record);
  ASSERT_GT(samples.size(), 22050u);
  int peak = 0;
  for (size_t i = samples.size() - 22050; i < samples.size(); ++i)
    peak = std::max(peak, std::abs(int(samples[i])));
  EXPECT_GT(peak, 8000) << "the recorded sound did not reach the output";
}

}  // namespace
