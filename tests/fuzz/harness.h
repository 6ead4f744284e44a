// Random user sessions on the real program, in this process: the headless
// platform runs WinMain, and its idle hook injects one decoded event at a time
// (taps, drags, keys, typed text, waits, toolbar and menu commands) and checks
// the patch's invariants after every injected message. A violation prints the
// fault and the last events, then aborts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

// Where the choices come from: a seeded generator or a fuzzer's byte string.
struct ChoiceSource {
  // A value in [0, n); sources that run dry return 0 and set exhausted.
  virtual int Pick(int n) = 0;
  bool exhausted = false;
  virtual ~ChoiceSource() = default;
};

// The choices of a seeded generator: the same session at every run.
class SeededSource : public ChoiceSource {
 public:
  explicit SeededSource(uint64_t seed) : engine_(seed) {}
  int Pick(int n) override { return n <= 1 ? 0 : int(engine_() % uint64_t(n)); }

 private:
  std::mt19937_64 engine_;
};

// One-time set-up of the process: resources, control classes and the virtual
// wave devices (the Microphone records from micFile when it is not empty, and
// what the output plays is written to recordFile when that is not empty).
void PrepareFuzzProcess(const std::string& micFile, const std::string& recordFile = "");

// Sessions that add no module but a Microphone and delete none: the patch
// stays whole and playable far longer.
void SetSessionKeepsModules(bool keep);

// Called once before each new event of a session, with the program idle:
// tests compare runs by what it sees.
void SetEventObserver(void (*observe)());

// Runs the program from its start until maxEvents events were injected or the
// source ran dry, closes what is open as a user would, then closes the main
// window. Returns the number of events injected. With watchdog, a program
// that does not come back to its message loop for a minute aborts the run
// (a source that blocks between inputs leaves hangs to its fuzzer instead).
// With ZELVATRO_FUZZ_SCRIPT set, the session is also written there as a script.
uint64_t RunFuzzSession(ChoiceSource* source, uint64_t maxEvents, bool watchdog);

// Checks the invariants of the patch now; empty when they hold, else the
// first one broken.
std::string CheckPatchInvariants();

// What the sessions saw, for the test's figures.
struct FuzzTally {
  uint64_t events, messages, modalsClosed, maxModules, micAdds, deletes, links;
};
const FuzzTally& SessionTally();

// A 16-bit mono 22050 Hz WAV of a slow sawtooth, for the Microphone.
bool WriteTestWav(const std::string& path, size_t samples);
