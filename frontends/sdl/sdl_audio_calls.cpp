// The audio call thread: a queue of calls run in order.
#include "frontends/sdl/sdl_audio_calls.h"

#include <dirent.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Never destroyed: a call left running may still use it after main returns.
struct Calls {
  std::mutex mutex;
  std::condition_variable wake, done;
  std::deque<std::function<void()>> queue;
  uint64_t handed = 0, finished = 0;
  int closing = 0, closingOutputs = 0;
  uint64_t generation = 0;  // a thread left behind ends once it sees a newer one
  bool quit = false;
  std::thread thread;
};
Calls& g_calls = *new Calls;
std::atomic<bool> g_stuck{false};

// SDL keeps each thread's error text in storage of its own, which only its
// own threads free at their end.
struct FreesSdlThreadStorage {
  ~FreesSdlThreadStorage() { SDL_TLSCleanup(); }
};

void Loop(uint64_t generation) {
  FreesSdlThreadStorage storage;
  std::unique_lock<std::mutex> lock(g_calls.mutex);
  while (generation == g_calls.generation && (!g_calls.quit || !g_calls.queue.empty())) {
    if (g_calls.queue.empty()) {
      g_calls.wake.wait(lock);
      continue;
    }
    std::function<void()> call = std::move(g_calls.queue.front());
    g_calls.queue.pop_front();
    lock.unlock();
    call();
    lock.lock();
    if (generation != g_calls.generation) return;
    ++g_calls.finished;
    g_calls.done.notify_all();
  }
}

// Under g_calls.mutex; the number the call gets.
uint64_t Hand(std::function<void()> call) {
  if (!g_calls.thread.joinable()) {
    g_calls.quit = false;
    g_calls.thread = std::thread(Loop, ++g_calls.generation);
  }
  g_calls.queue.push_back(std::move(call));
  g_calls.wake.notify_one();
  return ++g_calls.handed;
}

bool WaitFor(std::unique_lock<std::mutex>& lock, uint64_t number, std::chrono::milliseconds wait) {
  if (g_calls.done.wait_for(lock, wait, [&] { return g_calls.finished >= number; })) return true;
  g_stuck = true;
  return false;
}

}  // namespace

bool RunSdlAudioCall(std::function<void()> call, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(g_calls.mutex);
  return WaitFor(lock, Hand(std::move(call)), wait);
}

void PostSdlAudioCall(std::function<void()> call) {
  std::lock_guard<std::mutex> lock(g_calls.mutex);
  Hand(std::move(call));
}

bool FinishSdlAudioCalls(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(g_calls.mutex);
  return WaitFor(lock, g_calls.handed, wait);
}

namespace {

constexpr int kPokeSignal = SIGURG;  // ignored by default: nobody else is surprised by it
constexpr auto kPokeEvery = std::chrono::milliseconds(10);
constexpr int kPokes = 200;

void Poked(int) {}

void CatchPokes() {
  static bool caught = [] {
    struct sigaction action {};
    action.sa_handler = Poked;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: the poll returns
    return sigaction(kPokeSignal, &action, nullptr) == 0;
  }();
  (void)caught;
}

std::string ThreadName(const std::string& tid) {
  std::ifstream in("/proc/self/task/" + tid + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// SDL names a device's thread after its id; 0 when it has none (a back end
// that brings its own thread).
pid_t DeviceThread(const std::string& name) {
  pid_t found = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks))
      if (entry->d_name[0] != '.' && ThreadName(entry->d_name) == name)
        found = pid_t(std::atoi(entry->d_name));
    closedir(tasks);
  }
  return found;
}

}  // namespace

void CloseSdlAudioDevice(SDL_AudioDeviceID id, bool capture) {
  CatchPokes();
  {
    std::lock_guard<std::mutex> lock(g_calls.mutex);
    ++g_calls.closing;
    g_calls.closingOutputs += capture ? 0 : 1;
  }
  std::thread([id, capture] {
    std::string name = std::string(capture ? "SDLAudioC" : "SDLAudioP") + std::to_string(id);
    pid_t thread = DeviceThread(name);
    std::atomic<bool> closed{false};
    std::thread closer([&] {
      FreesSdlThreadStorage storage;
      SDL_CloseAudioDevice(id);  // its callback has returned for good
      closed = true;
    });
    // The name is checked again before each poke, so no other thread is hit.
    for (int i = 0; thread && i < kPokes && !closed; ++i) {
      if (ThreadName(std::to_string(thread)) != name) break;
      syscall(SYS_tgkill, getpid(), thread, kPokeSignal);
      std::this_thread::sleep_for(kPokeEvery);
    }
    closer.join();
    std::lock_guard<std::mutex> lock(g_calls.mutex);
    --g_calls.closing;
    g_calls.closingOutputs -= capture ? 0 : 1;
    g_calls.done.notify_all();
  }).detach();
}

bool FinishSdlAudioCloses(std::chrono::milliseconds wait, bool outputsOnly) {
  std::unique_lock<std::mutex> lock(g_calls.mutex);
  return g_calls.done.wait_for(lock, wait,
                               [&] { return (outputsOnly ? g_calls.closingOutputs : g_calls.closing) == 0; });
}

bool SdlAudioCallsStuck() { return g_stuck.load(); }

void StopSdlAudioCalls() {
  std::unique_lock<std::mutex> lock(g_calls.mutex);
  if (!g_calls.thread.joinable()) return;
  g_calls.quit = true;
  g_calls.wake.notify_one();
  if (g_stuck) {
    g_calls.thread.detach();  // it ends, if ever, on its own
    return;
  }
  lock.unlock();
  g_calls.thread.join();
}
