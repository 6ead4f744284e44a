// libFuzzer target: one program instance lives on its own thread for the
// whole fuzzing run (all program code runs there, as on its GUI thread), and
// each input is a string of choices that continues the session. A broken
// invariant, a crash or a hang aborts, which the fuzzer reports with the input.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "tests/fuzz/harness.h"

namespace {

constexpr int kOneByteChoices = 256;

// Hands the fuzzer's bytes to the program thread; blocks that thread between
// inputs, so an idle program sleeps.
class InputSource : public ChoiceSource {
 public:
  int Pick(int n) override {
    if (n <= 1) return 0;
    int value = Byte();
    if (n > kOneByteChoices) value = value << 8 | Byte();
    return value % n;
  }

  // Called by the fuzzer thread: returns once the program used every byte.
  void Feed(const uint8_t* data, size_t size) {
    std::unique_lock<std::mutex> lock(lock_);
    data_ = data;
    size_ = size;
    at_ = 0;
    fed_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !fed_; });
  }

 private:
  int Byte() {
    std::unique_lock<std::mutex> lock(lock_);
    while (!fed_ || at_ >= size_) {
      if (fed_) {
        fed_ = false;  // this input is used up: the fuzzer may free it
        data_ = nullptr;
        changed_.notify_all();
      }
      changed_.wait(lock, [this] { return fed_; });
    }
    return data_[at_++];
  }

  std::mutex lock_;
  std::condition_variable changed_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0, at_ = 0;
  bool fed_ = false;
};

// Never destroyed: the program thread still waits on it when the process exits.
InputSource* g_input = new InputSource;

void ProgramThread() {
  PrepareFuzzProcess("");
  RunFuzzSession(g_input, UINT64_MAX, false);
  std::fprintf(stderr, "the program ended in the middle of a fuzzing run\n");
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::once_flag started;
  std::call_once(started, [] { std::thread(ProgramThread).detach(); });
  if (size > 0) g_input->Feed(data, size);
  return 0;
}
