// The benchmarks' full patch: 20 modules, every kind but the Microphone
// wired into one tree, so that an evaluation runs every processor it can.
#include "bench/full_patch.h"

#include <cstdint>

#include "state/model.h"
#include "patch/patch.h"

namespace {

using AddFn = void (*)(int32_t, int32_t, int32_t);

// Records both ends of a wire, which must agree. Only outputs[0] is written, so a source can feed
// one destination: linking it again would leave the first destination's input behind.
void Link(int32_t source, int32_t destination, int32_t slot) {
  g_modules[source].outputs[0] = destination;
  g_modules[destination].inputs[slot] = source;
}

}  // namespace

void BuildFullPatch() {
  struct Entry {
    AddFn add;
    int32_t param, waveform;
  };
  const Entry entries[kMaxModules] = {
      {AddSpeaker, 1, 0}, {AddAdder, 0, 0},         {AddMultiplier, 0, 0},   {AddAdder, 0, 0},
      {AddVolume, 60, 0}, {AddMultiplier, 0, 0},    {AddAdder, 0, 0},        {AddVolume, 50, 0},
      {AddVolume, 40, 0}, {AddVolume, 70, 0},       {AddVolume, 80, 0},      {AddVolume, 30, 0},
      {AddVolume, 90, 0}, {AddOscillator, 440, 1},  {AddOscillator, 600, 1}, {AddOscillator, 4, 1},
      {AddNoise, 0, 0},   {AddOscillator, 1000, 2}, {AddOscillator, 220, 3}, {AddNoise, 0, 0},
  };
  for (int32_t i = 0; i < kMaxModules; i++) {
    entries[i].add(i, 100, 100);
    // An entry's position is its record number; a zero keeps the value its add function set.
    if (entries[i].param) g_modules[i].param = entries[i].param;
    if (entries[i].waveform) g_modules[i].waveform = entries[i].waveform;
  }
  g_moduleCount = kMaxModules;
  // Sources 13 to 18 enter volumes 7 to 12. For example, 13 goes through 7, Adder 1, Multiplier 2,
  // Adder 6 and Volume 4 to Speaker 0. Noise 19 stays unlinked.
  Link(13, 7, 0), Link(14, 8, 0), Link(15, 9, 0), Link(16, 10, 0), Link(17, 11, 0), Link(18, 12, 0);
  Link(7, 1, 0), Link(8, 1, 1), Link(9, 3, 0), Link(10, 3, 1), Link(11, 5, 0), Link(12, 5, 1);
  Link(1, 2, 0), Link(3, 2, 1), Link(2, 6, 0), Link(5, 6, 1), Link(6, 4, 0), Link(4, 0, 0);
}
