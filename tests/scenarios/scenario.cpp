/*
 * Turns user actions into script lines, moves 16-bit sound in and out of WAV files, and works out
 * the block of samples that a patch should play. Each script helper returns whole lines, so
 * scripts are built by joining the results with +. The expected block comes from the program's own
 * EvaluatePatch, run on modules rebuilt from a JSON state, with the fakes catching the output.
 * That run fills and then clears the program's globals, so two such runs must not overlap.
 * FirstMismatch then holds a recording against the block played in a loop.
 */
#include "tests/scenarios/scenario.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fakes.h"
#include "state/model.h"
#include "state/shared.h"
#include "patch/patch.h"
#include "platform/core/memory.h"
#include "resources/ids.h"

using nlohmann::json;

namespace {

constexpr int kPlayX = 218, kPlayY = 36;
constexpr int kMiddleX = 120, kMiddleY = 103;  // where new modules appear
// The default patch's modules 1 to 5, by their icon centres.
constexpr int kDefaultCentres[5][2] = {{40, 60}, {40, 140}, {150, 100}, {100, 60}, {100, 140}};

struct ToolbarSpot {
  int command, x;
};
// Toolbar buttons are 24 wide, after the Control button and a separator.
constexpr ToolbarSpot kToolbar[] = {
    {ID_DELETE, 74},      {ID_ADD_MICROPHONE, 98}, {ID_ADD_OSCILLATOR, 122}, {ID_ADD_NOISE, 146},
    {ID_ADD_VOLUME, 170}, {ID_ADD_ADDER, 194},     {ID_ADD_MULTIPLIER, 218},
};
constexpr int kToolbarY = 307;

using AddFn = void (*)(int32_t, int32_t, int32_t);
// Microphone is what remains when no name matches. A new kind needs its own line here, or it would
// be built as a Microphone.
AddFn AddFor(const std::string& kind) {
  if (kind == "Speaker") return AddSpeaker;
  if (kind == "Oscillator") return AddOscillator;
  if (kind == "Adder") return AddAdder;
  if (kind == "Multiplier") return AddMultiplier;
  if (kind == "Noise") return AddNoise;
  if (kind == "Volume") return AddVolume;
  return AddMicrophone;
}

std::string N(int v) { return std::to_string(v); }

}  // namespace

std::string TapAt(int x, int y) { return "tap " + N(x) + " " + N(y) + "\n"; }
// Diagram positions are measured from the diagram's top edge, so only y is moved to get the window
// position; x is the same in both.
std::string TapInDiagram(int x, int y) { return TapAt(x, y + kDiagramTop); }
std::string DragInDiagram(int x1, int y1, int x2, int y2) {
  return "drag " + N(x1) + " " + N(y1 + kDiagramTop) + " " + N(x2) + " " + N(y2 + kDiagramTop) + "\n";
}
// A command without a place in kToolbar gives an empty string, which adds no step to the script.
std::string Toolbar(int command) {
  for (const ToolbarSpot& s : kToolbar)
    if (s.command == command) return TapAt(s.x, kToolbarY);
  return "";
}
std::string PanelPlay() { return TapAt(kPlayX, kPlayY); }
// The new module appears at the middle position, and the drag takes it from there to x, y. Another
// module already lying there could be in the way.
std::string AddAt(int command, int x, int y) {
  return Toolbar(command) + DragInDiagram(kMiddleX, kMiddleY, x, y);
}
// Taps each module to select it, then deletes it. The places are those of the default patch, so
// this belongs before any step that moves modules.
std::string DeleteDownToSpeaker() {
  std::string script;
  for (const auto& c : kDefaultCentres) script += TapInDiagram(c[0], c[1]) + Toolbar(ID_DELETE);
  return script;
}

const json& Modules(const json& state) { return state.at("patch").at("modules"); }
// rect holds left, top, right, bottom, so entries 0 and 2 are the x edges: 30 and 50 give 40.
int CentreX(const json& m) { return (m["rect"][0].get<int>() + m["rect"][2].get<int>()) / 2; }
int CentreY(const json& m) { return (m["rect"][1].get<int>() + m["rect"][3].get<int>()) / 2; }

// A file that cannot be opened gives an empty list and leaves *rate unchanged. With several
// channels the samples come back interleaved.
std::vector<int16_t> ReadWav(const std::string& path, int* rate) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return {};
  std::vector<int16_t> samples(size_t(info.frames) * size_t(info.channels));
  sf_read_short(file, samples.data(), sf_count_t(samples.size()));
  sf_close(file);
  if (rate) *rate = info.samplerate;
  return samples;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  sf_count_t written = sf_write_short(file, samples.data(), sf_count_t(samples.size()));
  sf_close(file);
  // A partly written file counts as a failure too.
  return written == sf_count_t(samples.size());
}

// Returns one block of kBlock samples, or an empty one when the patch is incomplete. mic is either
// empty or at least kBlock samples long, since a full block is copied from it.
std::vector<int16_t> ExpectedSpeakerBlock(const json& patch, const std::vector<int16_t>& mic) {
  fakes::Reset();
  g_modules = static_cast<Module*>(std::calloc(kMaxModules, sizeof(Module)));
  g_sampleRate = kRate;
  g_blockBytes = kBlock * 2;
  g_minFrequency = 1;
  g_mainWindow = fakes::NewWindow();
  g_panel = nullptr;
  const json& modules = patch["modules"];
  int32_t count = int32_t(modules.size());
  for (int32_t i = 0; i < count; ++i) {
    const json& m = modules[i];
    // Module i goes into slot i, because the links in inputs and outputs refer to modules by
    // number. The saved settings are written after the Add call so that they replace its starting
    // values.
    AddFor(m["kind"])(i, 0, 0);
    Module& r = g_modules[i];
    r.param = m["param"];
    r.phase = m["phase"];
    r.waveform = m["waveform"];
    for (size_t k = 0; k < m["inputs"].size(); ++k) r.inputs[k] = m["inputs"][k];
    for (size_t k = 0; k < m["outputs"].size(); ++k) r.outputs[k] = m["outputs"][k];
    if (m["kind"] == "Microphone" && !mic.empty()) std::memcpy(r.samples, mic.data(), size_t(kBlock) * 2);
  }
  g_moduleCount = count;
  g_selected = 0;
  g_playing = true;
  EvaluatePatch();
  std::vector<int16_t> block(fakes::g_output[0], fakes::g_output[0] + kBlock);
  // g_playing was set just before the evaluation, so finding it false here means that
  // EvaluatePatch turned it off.
  if (!g_playing) block.clear();  // the patch was incomplete
  // The sample buffers are reached through the table, so they are released before it. The table
  // came from calloc and goes back with free.
  for (int32_t i = 0; i < count; ++i) LocalFree(g_modules[i].samples);
  std::free(g_modules);
  g_modules = nullptr;
  g_moduleCount = 0;
  g_micModule = -1;
  return block;
}

// Compares positions from up to but not including to, with the recording starting at the block's
// first sample: for a block of 4, position 6 is held against sample 2. The answer for no mismatch
// is the recording's full length, even if to is smaller. The block must not be empty when there is
// something to compare.
size_t FirstMismatch(const std::vector<int16_t>& recording, const std::vector<int16_t>& block, size_t from,
                     size_t to) {
  to = std::min(to, recording.size());
  for (size_t p = from; p < to; ++p)
    if (recording[p] != block[p % block.size()]) return p;
  return recording.size();
}
