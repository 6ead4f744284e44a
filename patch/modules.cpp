// The seven kinds' creation operations and the default patch. One table row
// per kind holds what its creation writes, so the operations differ only in
// their parameters.
#include <cstring>

#include "audio/audio.h"
#include "dsp/processors.h"
#include "state/model.h"
#include "state/shared.h"
#include "state/layout.h"
#include "patch/patch.h"
#include "platform/core/memory.h"
#include "platform/core/window.h"
#include "resources/ids.h"

namespace {

// What one kind writes into a record at creation.
struct Kind {
  const WindowProc* panelProc;  // the global, read at creation: the app sets it at start
  const char16_t* className;
  uint16_t iconId;
  uint32_t inputCount;
  uint32_t outputCount;
  bool clearsSlots;  // the Speaker is wired by the default patch instead
  ProcessFn process;
  const char16_t* bufferError;
};

// One row per kind.
// clang-format off
const Kind kSpeaker = {&g_speakerPanelProc, g_speakerClassName, IDI_SPEAKER, 1, 0, false,
                       ProcessSpeaker, u"Unable to create Speaker Buffer"};
const Kind kOscillator = {&g_oscillatorPanelProc, g_oscillatorClassName, IDI_OSCILLATOR, 0, 1, true,
                          ProcessOscillator, u"Unable to create Oscillator Buffer"};
const Kind kAdder = {&g_adderPanelProc, g_adderClassName, IDI_ADDER, 2, 1, true,
                     ProcessAdder, u"Unable to create Adder Buffer"};
const Kind kMultiplier = {&g_multiplierPanelProc, g_multiplierClassName, IDI_MULTIPLIER, 2, 1, true,
                          ProcessMultiplier, u"Unable to create Multiplier Buffer"};
const Kind kNoise = {&g_noisePanelProc, g_noiseClassName, IDI_NOISE, 0, 1, true,
                     ProcessNoise, u"Unable to create Noise Buffer"};
const Kind kVolume = {&g_volumePanelProc, g_volumeClassName, IDI_VOLUME, 1, 1, true,
                      ProcessVolume, u"Unable to create Volume Buffer"};
const Kind kMicrophone = {&g_microphonePanelProc, g_microphoneClassName, IDI_MICROPHONE, 0, 1, true,
                          ProcessMicrophone, u"Unable to create Microphone Buffer"};
// clang-format on

constexpr int32_t kOscillatorFrequency = 400;
constexpr int32_t kVolumeLevel = 50;
constexpr int32_t kSpeakerZoom = 1;

// Shows the failure, then closes the main window, which ends the program.
void FailAndClose(const char16_t* text) {
  ShowErrorBox(text);
  SendMessage(g_mainWindow, WM_CLOSE, 0, 0);
}

// The steps every kind shares; false when the block could not be made
// (the record then keeps a null block).
bool CreateModule(int32_t index, int32_t x, int32_t y, const Kind& kind) {
  Module& m = g_modules[index];
  const int32_t half = int32_t(uint32_t(kIconSize) / 2);
  m.rect[kLeft] = x + half - kIconSize;
  m.rect[kTop] = y - half;
  m.rect[kRight] = x + half;
  m.rect[kBottom] = y - half + kIconSize;
  m.panelProc = *kind.panelProc;
  std::memcpy(m.className, kind.className, sizeof m.className);
  m.className[kClassNameLength - 1] = 0;
  m.iconId = kind.iconId;
  m.inputCount = kind.inputCount;
  m.outputCount = kind.outputCount;
  if (kind.clearsSlots) {
    for (int32_t k = 0; k < kMaxSlots; k++) m.inputs[k] = m.outputs[k] = -1;
  }
  m.process = kind.process;
  m.samples = static_cast<int16_t*>(LocalAllocZeroed(g_blockBytes));
  ForgetLastEvaluation();
  if (m.samples) return true;
  FailAndClose(kind.bufferError);
  return false;
}

// A module without a block must never reach the evaluator, so the default
// patch stops at the first failure (the window is closing anyway) and leaves
// no patch behind.
bool Abandoned(int32_t index) {
  if (g_modules[index].samples) return false;
  for (int32_t i = 0; i < index; i++) {
    LocalFree(g_modules[i].samples);
    g_modules[i].samples = nullptr;
  }
  return true;
}

void Link(int32_t source, int32_t destination, int32_t slot) {
  g_modules[source].outputs[0] = destination;
  g_modules[destination].inputs[slot] = source;
}

}  // namespace

void AddSpeaker(int32_t index, int32_t x, int32_t y) {
  g_modules[index].param = kSpeakerZoom;
  g_speakerOutput = FillPlaybackBuffers;
  CreateModule(index, x, y, kSpeaker);
}

void AddOscillator(int32_t index, int32_t x, int32_t y) {
  Module& m = g_modules[index];
  m.param = kOscillatorFrequency;
  m.phase = 0;
  m.waveform = kSine;
  CreateModule(index, x, y, kOscillator);
}

void AddAdder(int32_t index, int32_t x, int32_t y) { CreateModule(index, x, y, kAdder); }
void AddMultiplier(int32_t index, int32_t x, int32_t y) { CreateModule(index, x, y, kMultiplier); }
void AddNoise(int32_t index, int32_t x, int32_t y) { CreateModule(index, x, y, kNoise); }

void AddVolume(int32_t index, int32_t x, int32_t y) {
  if (CreateModule(index, x, y, kVolume)) g_modules[index].param = kVolumeLevel;
}

bool AddMicrophoneRecord(int32_t index, int32_t x, int32_t y) {
  g_micModule = index;
  return CreateModule(index, x, y, kMicrophone);
}

void AddMicrophone(int32_t index, int32_t x, int32_t y) {
  if (!AddMicrophoneRecord(index, x, y)) return;
  if (StartCapture() != 0) {
    FailAndClose(u"Unable to record Audio");
    return;
  }
  SetTimer(g_mainWindow, ID_CAPTURE_TIMER, kCapturePeriodMs);
}

void BuildDefaultPatch() {
  AddSpeaker(0, g_diagramWidth - 20, 100);
  if (Abandoned(0)) return;
  AddOscillator(1, 40, 60);
  if (Abandoned(1)) return;
  g_modules[1].param = 4;
  AddOscillator(2, 40, 140);
  if (Abandoned(2)) return;
  g_modules[2].param = 600;
  AddMultiplier(3, 150, 100);
  if (Abandoned(3)) return;
  AddVolume(4, 100, 60);
  if (Abandoned(4)) return;
  AddVolume(5, 100, 140);
  if (Abandoned(5)) return;
  Link(3, 0, 0);
  Link(4, 3, 0);
  Link(5, 3, 1);
  Link(1, 4, 0);
  Link(2, 5, 0);
  g_moduleCount = 6;
  g_selected = 0;
}
