// The window front end on a real sound server: a private PulseAudio daemon,
// or PipeWire with its PulseAudio service, with two null sinks at 22050 Hz,
// 16-bit mono (nothing is resampled, so every comparison is exact). "out" is the default sink, and the
// default source is the monitor of "mic", which paplay feeds. parec records what the server plays from out's
// monitor, with the time each piece arrived.
//
// Run as root without a login session: every path the server and its clients
// use is in a private folder, and the daemon is stopped by its pid.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/testrun.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kRate = 22050;
constexpr size_t kBlock = 16384;
constexpr double kHeardWithinMs = 50;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A child process whose standard output is read as it comes: its lines
// with their arrival times, or (raw) its bytes with the time of each read.
// A group of its own: a hung run is killed with everything it started
// (xvfb-run's X server too), so no one keeps the pipes open.
class Child {
 public:
  Child(const std::vector<std::string>& args, bool raw)
      : raw_(raw),
        process_(args, ChildProcess::Options{.ownGroup = true, .onOut = [this](const char* data, size_t n) {
                                               Take(data, n);
                                             }}) {}
  pid_t pid() const { return process_.Pid(); }
  void Stop(int signal) { process_.Signal(signal); }
  // The exit code; -1 when it did not end in time (it is then killed).
  int Wait(int seconds = 60) {
    int code = process_.Wait(seconds);
    err = process_.Err();
    return code;
  }
  // False when count lines have not come within 20 s.
  bool WaitForLines(size_t count) {
    for (int i = 0; i < 800; ++i) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (lines.size() >= count) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  struct Line {
    Clock::time_point at;
    std::string text;
  };
  std::vector<Line> lines;  // read after Wait()
  std::string err;          // read after Wait()
  std::vector<int16_t> samples;
  std::vector<std::pair<Clock::time_point, size_t>> arrivals;  // samples held after each read
  std::mutex mutex;

 private:
  void Take(const char* data, size_t n) {
    auto now = Clock::now();
    std::lock_guard<std::mutex> lock(mutex);
    pending_.append(data, n);
    if (raw_) {
      size_t whole = pending_.size() / 2;
      for (size_t i = 0; i < whole; ++i)
        samples.push_back(
            int16_t(uint16_t(uint8_t(pending_[2 * i])) | uint16_t(uint8_t(pending_[2 * i + 1])) << 8));
      pending_.erase(0, whole * 2);
      arrivals.push_back({now, samples.size()});
    } else {
      for (size_t nl; (nl = pending_.find('\n')) != std::string::npos; pending_.erase(0, nl + 1))
        lines.push_back({now, pending_.substr(0, nl)});
    }
  }
  bool raw_;
  std::string pending_;
  ChildProcess process_;  // last: its reader ends before the rest goes
};

enum class Server { PulseAudio, PipeWire };

// One private server at a time, started for the first test that needs it
// (CTest runs each test in a process of its own) and stopped by its pids.
class SoundServer : public testing::TestWithParam<Server> {
 protected:
  static void TearDownTestSuite() {
    StopServer();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
    dir_.clear();
  }
  void SetUp() override {
    std::vector<const char*> tools = {"pactl", "parec", "paplay"};
    if (GetParam() == Server::PulseAudio)
      tools.push_back("pulseaudio");
    else
      tools.insert(tools.end(), {"pipewire", "wireplumber", "pipewire-pulse", "dbus-daemon"});
    for (const char* tool : tools)
      if (!HaveTool(tool)) GTEST_SKIP() << "no " << tool;
    if (running_.empty() || kind_ != GetParam()) {
      StopServer();
      StartServer(GetParam());
    }
    ASSERT_TRUE(ServerAnswers()) << "the sound server did not start";
    // The X client libraries keep memory until exit on purpose.
    std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
  }

  static void StartServer(Server kind) {
    if (dir_.empty()) {
      char folder[] = "/tmp/zv_sound_XXXXXX";
      dir_ = mkdtemp(folder);
    }
    kind_ = kind;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ + "/pulse");
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
    for (const char* name : {"XDG_RUNTIME_DIR", "PIPEWIRE_RUNTIME_DIR", "PULSE_STATE_PATH",
                             "PULSE_CONFIG_PATH", "HOME", "XDG_STATE_HOME"})
      setenv(name, dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    setenv("PULSE_RUNTIME_PATH", (dir_ + "/pulse").c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir_ + "/bus").c_str(), 1);
    std::string socket = dir_ + "/pulse/native";
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    unsetenv("SDL_VIDEODRIVER");
    const std::string sinks =
        "load-module module-null-sink sink_name=out rate=22050 format=s16le channels=1\n"
        "load-module module-null-sink sink_name=mic rate=22050 format=s16le channels=1\n"
        "set-default-sink out\nset-default-source mic.monitor\n";
    if (kind == Server::PulseAudio) {
      std::ofstream(dir_ + "/default.pa")
          << "load-module module-native-protocol-unix socket=" << socket << " auth-anonymous=1\n"
          << sinks;
      running_.push_back(new Child({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                    "--use-pid-file=no", "-F", dir_ + "/default.pa", "--log-target=stderr"},
                                   false));
      WaitUntil(ServerAnswers);
      return;
    }
    // PipeWire runs its graph at 22050 Hz, so nothing is resampled; its
    // session manager needs a session bus, here a private one.
    std::filesystem::create_directories(dir_ + "/config/pipewire/pipewire.conf.d");
    std::ofstream(dir_ + "/config/pipewire/pipewire.conf.d/rate.conf")
        << "context.properties = {\n  default.clock.rate = 22050\n  default.clock.allowed-rates = [ 22050 "
           "]\n}\n";
    running_.push_back(new Child(
        {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + dir_ + "/bus"},
        false));
    WaitUntil([] { return std::filesystem::is_socket(dir_ + "/bus"); });
    running_.push_back(new Child({"pipewire"}, false));
    WaitUntil([] { return std::filesystem::is_socket(dir_ + "/pipewire-0"); });
    running_.push_back(new Child({"wireplumber"}, false));
    running_.push_back(new Child({"pipewire-pulse"}, false));
    WaitUntil(ServerAnswers);
    std::istringstream lines(sinks);
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> command{"pactl"};
      std::istringstream words(line);
      for (std::string word; words >> word;) command.push_back(word);
      if (RunQuietly(command) != 0) ADD_FAILURE() << "pactl " << line;
    }
    WaitUntil([] {
      ChildProcess sources({"pactl", "list", "short", "sources"});
      return sources.Wait(10) == 0 && sources.Out().find("mic.monitor") != std::string::npos;
    });
  }
  static bool ServerAnswers() { return RunQuietly({"pactl", "info"}, 10) == 0; }
  static void WaitUntil(const std::function<bool()>& ready) {
    for (int i = 0; i < 200 && !ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  static void StopServer(int signal = SIGTERM) {
    for (auto it = running_.rbegin(); it != running_.rend(); ++it) {
      (*it)->Stop(SIGCONT);
      (*it)->Stop(signal);
      (*it)->Wait(10);
      delete *it;
    }
    running_.clear();
  }
  // The daemon that plays: pulseaudio, or pipewire under pipewire-pulse.
  static void SignalPlayingDaemon(int signal) {
    size_t daemon = kind_ == Server::PulseAudio ? 0 : 1;
    if (daemon < running_.size()) running_[daemon]->Stop(signal);
  }
  // Waits until parec's stream on the sink's monitor has settled: an idle
  // null sink renders up to 2 s ahead, which a monitor cannot take back, so
  // a recorder started just now hears everything up to ~2 s late.
  static void LetTheRecorderSettle() { std::this_thread::sleep_for(std::chrono::milliseconds(2500)); }

  // The program in a window on a private X server; its own pid is written
  // to pidFile (xvfb-run's is not the one to signal).
  static std::unique_ptr<Child> StartProgram(const std::string& script,
                                             const std::vector<std::string>& extra) {
    std::string path = TempPath("pulse.zvs");
    std::ofstream(path) << script;
    std::string command = "echo $$ > " + PidFile() + "; exec " ZELVATRO_EXE " --scale 1 --script " + path;
    for (const std::string& a : extra) command += " " + a;
    std::remove(PidFile().c_str());
    return std::make_unique<Child>(
        std::vector<std::string>{XVFB_RUN, "-a", "-s", "-screen 0 480x640x24 -nolisten tcp", "sh", "-c",
                                 command},
        false);
  }
  static std::string PidFile() { return dir_ + "/program.pid"; }
  static pid_t ProgramPid() {
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(PidFile());
      pid_t pid = 0;
      if (in >> pid && pid > 0) return pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return -1;
  }

  // Runs script (two `state -` lines), stalls something once the first is
  // out, and checks that the end of the script (within scriptMs of the
  // stall), and SIGTERM (within signalMs), still end the program with exit
  // code 0. stall(false) undoes it.
  static void ExpectExitDespiteAStall(const std::string& script, const std::function<void(bool)>& stall,
                                      double scriptMs, double signalMs) {
    for (bool signal : {false, true}) {
      std::unique_ptr<Child> program = StartProgram(script + (signal ? "wait 60000\n" : ""), {});
      pid_t pid = ProgramPid();
      ASSERT_GT(pid, 0);
      ASSERT_TRUE(program->WaitForLines(1)) << "the first state did not come";
      stall(true);
      auto asked = Clock::now();
      if (signal) {
        ASSERT_TRUE(program->WaitForLines(2));
        asked = Clock::now();
        kill(pid, SIGTERM);
      }
      int code = program->Wait(20);
      double ms = Ms(Clock::now() - asked);
      stall(false);
      EXPECT_EQ(code, 0) << (signal ? "SIGTERM: " : "script end: ") << program->err;
      EXPECT_EQ(program->lines.size(), 2u);
      EXPECT_LT(ms, signal ? signalMs : scriptMs);
      std::printf("%s: ended %.0f ms after the %s\n", signal ? "SIGTERM" : "script", ms,
                  signal ? "signal" : "stall");
    }
  }

  static std::string dir_;
  static Server kind_;
  static std::vector<Child*> running_;
};
std::string SoundServer::dir_;
Server SoundServer::kind_ = Server::PulseAudio;
std::vector<Child*> SoundServer::running_;

std::vector<int16_t> ReadWavSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<int16_t> samples;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2)
    samples.push_back(int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8));
  return samples;
}

// What the server sounded (heard, from..to) against what the program played
// (from first), letting the server's own underruns through: a run of
// silence it put in, after which the sound goes on later or further on.
struct Comparison {
  size_t compared = 0, differ = 0, firstDiffer = 0, silenced = 0;
  size_t heardAt = SIZE_MAX;  // where the played sample `mark` was heard
};

Comparison CompareHeard(const std::vector<int16_t>& heard, size_t from, size_t to,
                        const std::vector<int16_t>& played, size_t first, size_t mark) {
  constexpr size_t kMaxSkip = 22050;
  Comparison c;
  auto same = [&](size_t a, size_t b) {
    size_t n = std::min({size_t(32), to - a, played.size() - b});
    return n > 0 && std::equal(heard.begin() + a, heard.begin() + a + n, played.begin() + b);
  };
  for (size_t i = from, j = first; i < to && j < played.size();) {
    if (j == mark) c.heardAt = i;
    if (heard[i] != played[j] && heard[i] == 0) {
      size_t end = i;
      while (end < to && heard[end] == 0) ++end;
      size_t run = end - i;
      // The first place the sound goes on from: right after the silence (it
      // pushed the rest later) or up to a second of samples on (it kept time).
      size_t skipped = 0;
      while (skipped <= run + kMaxSkip && j + skipped < played.size() && !same(end, j + skipped)) ++skipped;
      if (skipped <= run + kMaxSkip && j + skipped < played.size()) {
        if (mark >= j && mark < j + skipped) c.heardAt = i + (mark - j);
        j += skipped;
        c.silenced += std::max(run, skipped);
        i = end;
        continue;
      }
    }
    if (heard[i] != played[j] && c.differ++ == 0) c.firstDiffer = i - from;
    ++c.compared;
    ++i;
    ++j;
  }
  return c;
}

// When sample index was heard: the arrival of the read that brought it,
// less the time of the samples that came after it in that read.
Clock::time_point HeardAt(const Child& rec, size_t index) {
  for (const auto& [at, held] : rec.arrivals)
    if (held > index) return at - std::chrono::microseconds(int64_t((held - 1 - index) * 1e6 / kRate));
  return Clock::time_point::max();
}

// The panel of the upper Volume Control, Play, then the slider moved with
// the sound playing, then Stop: each input followed by `state -`, whose
// arrival marks the moment the input was handled. The first Play comes
// 300 ms after start and opens the program's first stream: it is heard as
// promptly as any later change. (A Play this early was once seen heard up
// to 1.4 s late: that was the recorder's own stream settling, so it now
// starts first.)
TEST_P(SoundServer, ServerPlaysTheLoopExactlyAndHearsChangesPromptly) {
  std::string record = TempPath("pulse_out.wav");
  Child rec({"parec", "-d", "out.monitor", "--raw", "--format=s16le", "--rate=22050", "--channels=1",
             "--latency-msec=5"},
            true);
  LetTheRecorderSettle();
  std::unique_ptr<Child> program = StartProgram(
      "tap 100 173\nwait 300\ntap 218 36\nstate -\nwait 2500\nstate -\n"
      "press 101 38\nmove 141 38\nstate -\nwait 1000\nrelease 141 38\nwait 200\n"
      "tap 218 36\nstate -\nwait 1000\nstate -\n",
      {"--record", record});
  int code = program->Wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  rec.Stop(SIGTERM);
  rec.Wait(10);
  ASSERT_EQ(code, 0) << program->err;
  EXPECT_EQ(program->err, "");
  ASSERT_EQ(program->lines.size(), 5u);

  const std::vector<int16_t>& s = rec.samples;
  size_t start = 0;
  while (start < s.size() && s[start] == 0) ++start;
  ASSERT_LT(start + 2 * kBlock, s.size()) << "the server heard no sound";
  // Stop: silence from here to the end.
  size_t stop = s.size();
  while (stop > start && s[stop - 1] == 0) --stop;
  ASSERT_LT(stop + size_t(0.5 * kRate), s.size()) << "Stop was not heard";

  // What the server played is what the program's device played. PulseAudio
  // may sound a new stream from a few ms into it (its null sink takes back
  // what it had rendered ahead, which its monitor cannot): the comparison
  // starts where the server's first sound lies in the recording. Under load
  // a server may fill a period it did not get in time with silence (its own
  // underrun; the program's is reported on standard error): such samples
  // are counted apart, and few are allowed.
  std::vector<int16_t> played = ReadWavSamples(record);
  size_t first = 0;
  while (first < played.size() && played[first] == 0) ++first;
  constexpr size_t kMatch = 64, kMaxCut = 1024, kMaxSilenced = 1024;
  size_t cut = 0;
  while (cut < kMaxCut && first + cut + kMatch < played.size() &&
         !std::equal(s.begin() + start, s.begin() + start + kMatch, played.begin() + first + cut))
    ++cut;
  ASSERT_LT(cut, kMaxCut) << "the server's first sound is not the start of the program's";
  first += cut;
  // The loop repeats one block until the slider moves (found in what was
  // played, so a silenced period is not taken for it).
  size_t change = first + kBlock;
  while (change < played.size() && played[change] == played[change - kBlock]) ++change;
  ASSERT_LT(change, played.size()) << "the Volume change never reached the device";
  EXPECT_GE(change - first, kBlock * 2) << "the block changed before the slider moved";
  Comparison c = CompareHeard(s, start, stop, played, first, change);
  EXPECT_GE(c.compared, size_t(2 * kRate));
  EXPECT_EQ(c.differ, 0u) << "of " << c.compared << " samples, the first at " << c.firstDiffer;
  EXPECT_LT(c.silenced, kMaxSilenced) << "samples the server sounded as silence";
  ASSERT_LT(c.heardAt, stop) << "the Volume change never reached the server";
  size_t compared = c.compared, differ = c.differ, silenced = c.silenced;
  change = c.heardAt;

  double playMs = Ms(HeardAt(rec, start) - program->lines[0].at);
  double volumeMs = Ms(HeardAt(rec, change) - program->lines[2].at);
  double stopMs = Ms(HeardAt(rec, stop) - program->lines[3].at);
  auto [t0, n0] = rec.arrivals.front();
  auto [t1, n1] = rec.arrivals.back();
  double pace = double(n1 - n0) / (Ms(t1 - t0) / 1000 * kRate);
  std::printf(
      "server: %zu samples compared, %zu differ, %zu sounded as silence, %zu not sounded at the start; "
      "Play heard after %.1f ms, Volume after %.1f ms, Stop after %.1f ms; pace %.4f\n",
      compared, differ, silenced, cut, playMs, volumeMs, stopMs, pace);
  EXPECT_GT(volumeMs, 0) << "a change heard before the slider moved";
  EXPECT_LT(playMs, kHeardWithinMs) << "the first Play";
  EXPECT_LT(volumeMs, kHeardWithinMs);
  EXPECT_LT(stopMs, kHeardWithinMs);
  EXPECT_NEAR(pace, 1.0, 0.02);
  std::remove(record.c_str());
}

// A sawtooth through every 16-bit value but -32768, fed into the microphone
// for 9 s: each sample tells where in the file it came from, so the
// Microphone, wired straight to the Speaker, must show whole blocks of the
// file, each starting 16384 samples after the one before.
TEST_P(SoundServer, MicrophoneCarriesTheFedSoundInWholeConsecutiveBlocks) {
  constexpr int kRamp = 65535;
  std::string wav = TempPath("ramp.wav"), record = TempPath("pulse_mic.wav");
  {
    std::vector<int16_t> ramp(size_t(kRamp) * 3);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(int(i % kRamp) - 32767);
    uint32_t bytes = uint32_t(ramp.size() * 2);
    std::ofstream out(wav, std::ios::binary);
    auto le = [&](uint32_t v, int n) {
      for (int i = 0; i < n; ++i) out.put(char(v >> (8 * i)));
    };
    out << "RIFF";
    le(36 + bytes, 4);
    out << "WAVEfmt ";
    le(16, 4), le(1, 2), le(1, 2), le(22050, 4), le(44100, 4), le(2, 2), le(16, 2);
    out << "data";
    le(bytes, 4);
    out.write(reinterpret_cast<const char*>(ramp.data()), bytes);
  }
  // A listener on the output, settled, keeps its sink taking the sound in
  // real time from Play on.
  Child rec({"parec", "-d", "out.monitor", "--raw", "--latency-msec=5"}, true);
  LetTheRecorderSettle();
  Child feed({"paplay", "-d", "mic", wav}, false);
  // Add a Microphone, replace the link into the Speaker with one from it, Play.
  std::unique_ptr<Child> program = StartProgram(
      "wait 300\ntap 98 307\nwait 200\ntap 185 213\ntap 74 307\ndrag 132 216 220 213\nwait 200\n"
      "tap 218 36\nwait 5000\nstate -\n",
      {"--record", record});
  int code = program->Wait();
  feed.Stop(SIGTERM);
  feed.Wait(10);
  ASSERT_EQ(code, 0) << program->err;
  EXPECT_EQ(program->err, "");
  ASSERT_EQ(program->lines.size(), 1u);
  nlohmann::json state = nlohmann::json::parse(program->lines[0].text);
  ASSERT_EQ(state["patch"]["modules"][0]["inputs"], nlohmann::json({6})) << "the Microphone is not wired";

  // Output position p plays sample p % 16384 of the block: the file position
  // it came from, less that, is where its block starts in the file.
  std::vector<int16_t> played = ReadWavSamples(record);
  std::vector<int> starts;
  size_t whole = 0;
  for (size_t p = 0; p < played.size(); ++p) {
    if (played[p] == 0) continue;  // before the first recording (or the file's one 0)
    int at = ((int(played[p]) + 32767) - int(p % kBlock) + 4 * kRamp) % kRamp;
    if (starts.empty() || starts.back() != at) starts.push_back(at);
    ++whole;
  }
  ASSERT_GE(starts.size(), 3u) << "fewer than three recorded blocks reached the output";
  for (size_t i = 1; i < starts.size(); ++i)
    EXPECT_EQ((starts[i] - starts[i - 1] + kRamp) % kRamp, int(kBlock)) << "block " << i;
  std::printf("microphone: %zu blocks in order, %zu samples from the file\n", starts.size(), whole);
  std::remove(wav.c_str());
  std::remove(record.c_str());
}

// An idle program (nothing playing, nothing recording) keeps no stream on
// the server: a stream of silence cost the server as much as playing. Play
// opens one and Stop closes it again, within the script's pauses.
TEST_P(SoundServer, AStreamOnlyWhileTheLoopPlays) {
  auto streams = [] {
    ChildProcess list({"pactl", "list", "short", "sink-inputs"});
    if (list.Wait(10) != 0) return -1;
    const std::string out = list.Out();
    return int(std::count(out.begin(), out.end(), '\n'));
  };
  std::unique_ptr<Child> program = StartProgram(
      "wait 1000\nstate -\nwait 2000\ntap 218 36\nwait 500\nstate -\nwait 2000\ntap 218 36\nwait 500\n"
      "state -\nwait 2000\n",
      {});
  for (auto [line, expected] : {std::pair{1, 0}, {2, 1}, {3, 0}}) {
    ASSERT_TRUE(program->WaitForLines(size_t(line))) << program->err;
    // A close ends on a thread of its own: given until the next step.
    auto until = Clock::now() + std::chrono::milliseconds(1500);
    int open = streams();
    while (open != expected && Clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      open = streams();
    }
    EXPECT_EQ(open, expected) << "streams at state line " << line;
  }
  EXPECT_EQ(program->Wait(), 0) << program->err;
}

// A capture source that stops delivering (the mic sink suspended while the
// Microphone records): the end of the script, and SIGTERM, still end the
// program promptly with exit code 0.
TEST_P(SoundServer, ExitIsPromptWhenTheCaptureSourceStalls) {
  ExpectExitDespiteAStall(
      "wait 300\ntap 98 307\nwait 700\nstate -\nwait 1000\nstate -\n",
      [](bool on) {
        if (on)
          ASSERT_EQ(RunQuietly({"pactl", "suspend-sink", "mic", "1"}), 0);
        else
          EXPECT_EQ(RunQuietly({"pactl", "suspend-sink", "mic", "0"}), 0) << "the source was not resumed";
      },
      5000, 3000);
}

// The sound server is killed (SIGKILL) while the loop plays and comes back
// 2 s later: one line when it goes and one when the program is playing on
// it again, the position stands still while it is gone, and the recording
// keeps the run's clock, silence for the time nobody heard anything. Also
// with SDL's own PipeWire driver, whose lost server SDL does not report.
TEST_P(SoundServer, AKilledServerIsReportedAndThePlayingGoesOnWhenItReturns) {
  std::vector<std::string> drivers = {"pulseaudio"};
  if (GetParam() == Server::PipeWire) drivers.push_back("pipewire");
  for (const std::string& driver : drivers) {
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    std::string record = TempPath("pulse_lost.wav");
    // A listener on the sink keeps it playing in real time (an idle null
    // sink asks for data only every 2 s).
    auto listen = [] {
      return std::make_unique<Child>(
          std::vector<std::string>{"parec", "-d", "out.monitor", "--raw", "--latency-msec=5"}, true);
    };
    std::unique_ptr<Child> rec = listen();
    std::unique_ptr<Child> program = StartProgram(
        "wait 300\ntap 218 36\nwait 1000\nstate -\nwait 4000\nstate -\nwait 500\nstate -\nwait 4500\nstate "
        "-\n"
        "tap 218 36\nwait 300\n",
        {"--record", record});
    ASSERT_TRUE(program->WaitForLines(1)) << driver;
    StopServer(SIGKILL);
    ASSERT_TRUE(program->WaitForLines(3)) << driver;
    StartServer(GetParam());
    auto restarted = Clock::now();
    rec = listen();
    int code = program->Wait();
    rec.reset();
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    ASSERT_EQ(code, 0) << driver << ": " << program->err;
    EXPECT_EQ(program->err,
              "zelvatro: the sound output device was lost; the program goes on without sound\n"
              "zelvatro: the sound output device is back\n")
        << driver;
    ASSERT_EQ(program->lines.size(), 4u);
    std::vector<nlohmann::json> states;
    for (const auto& line : program->lines) states.push_back(nlohmann::json::parse(line.text)["audio"]);
    EXPECT_FALSE(states[0]["outputLost"]) << driver;
    EXPECT_TRUE(states[1]["outputLost"]) << driver;
    EXPECT_EQ(states[1]["outputPosition"], states[2]["outputPosition"])
        << driver << ": the position went on without a device";
    EXPECT_LT(states[1]["outputPosition"].get<double>(), 2.0 * kRate)
        << driver << ": it counted unheard sound";
    EXPECT_FALSE(states[3]["outputLost"]) << driver << ": not back";
    // Playing again since: the state's time less what was played since the restart.
    double played =
        (states[3]["outputPosition"].get<double>() - states[2]["outputPosition"].get<double>()) / kRate;
    double backMs = Ms(program->lines[3].at - restarted) - played * 1000;
    EXPECT_LT(backMs, 3000) << driver << ": not playing again within 3 s of the server's return";

    // Play to Stop is 10 s of the run: all of it is in the recording, the
    // gap as silence. (A PulseAudio daemon renders up to 2 s ahead in its
    // first seconds, so it has taken up to 3 s less by the Stop.)
    std::vector<int16_t> samples = ReadWavSamples(record);
    double shortBy = GetParam() == Server::PulseAudio ? 3.0 : 0.3;
    EXPECT_GT(double(samples.size()), (10.0 - shortBy) * kRate) << driver;
    EXPECT_LT(double(samples.size()), 10.3 * kRate) << driver;
    size_t gapAt = size_t(2.0 * kRate), gapEnd = size_t(4.5 * kRate);
    ASSERT_GT(samples.size(), gapEnd) << driver;
    EXPECT_TRUE(
        std::all_of(samples.begin() + gapAt, samples.begin() + gapEnd, [](int16_t v) { return v == 0; }))
        << driver << ": no silence while the server was gone";
    EXPECT_FALSE(std::all_of(samples.end() - size_t(kRate), samples.end(), [](int16_t v) { return v == 0; }))
        << driver << ": nothing recorded after the return";
    std::printf("%s: playing again %.0f ms after the server's restart; recording %.2f s for 10 s of Play\n",
                driver.c_str(), backMs, double(samples.size()) / kRate);
    std::remove(record.c_str());
  }
}

// The server stops (SIGSTOP; for PipeWire its graph, under a live
// pipewire-pulse) while the loop plays: the end of the script, and SIGTERM,
// still end the program within a bounded time.
TEST_P(SoundServer, ExitIsBoundedWhenTheServerStalls) {
  ExpectExitDespiteAStall(
      "wait 300\ntap 218 36\nwait 700\nstate -\nwait 2000\nstate -\n",
      [](bool on) { SignalPlayingDaemon(on ? SIGSTOP : SIGCONT); }, 4500, 2500);
}

// A server already stopped when the program starts: after a few seconds it
// goes on without sound, with its own message as for a missing device.
TEST_P(SoundServer, AServerStalledAtStartIsGivenUpAfterAFewSeconds) {
  SignalPlayingDaemon(SIGSTOP);
  auto started = Clock::now();
  std::unique_ptr<Child> program = StartProgram("wait 300\nstate -\n", {});
  int code = program->Wait(30);
  double ms = Ms(Clock::now() - started);
  SignalPlayingDaemon(SIGCONT);
  ASSERT_EQ(code, 0) << program->err;
  EXPECT_NE(program->err.find("the sound server does not answer"), std::string::npos) << program->err;
  ASSERT_EQ(program->lines.size(), 1u);
  nlohmann::json state = nlohmann::json::parse(program->lines[0].text);
  EXPECT_EQ(state["modal"]["text"], "Unable to initialise Sound System") << state["modal"];
  EXPECT_LT(ms, 10000);
  std::printf("stalled at start: ended after %.0f ms\n", ms);
}

INSTANTIATE_TEST_SUITE_P(Servers, SoundServer, testing::Values(Server::PulseAudio, Server::PipeWire),
                         [](const testing::TestParamInfo<Server>& info) {
                           return info.param == Server::PulseAudio ? "PulseAudio" : "PipeWire";
                         });

}  // namespace
