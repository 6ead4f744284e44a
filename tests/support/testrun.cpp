// Subprocess runs for end-to-end tests.
#include "tests/support/testrun.h"

#include "tests/support/process.h"
#include <unistd.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::atomic<int> g_counter{0};

void CollectStates(RunResult* r) {
  std::istringstream lines(r->out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != '{') continue;
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_discarded() && j.is_object()) r->states.push_back(std::move(j));
  }
}

}  // namespace

// A folder of this test process's own: process ids come round again within one
// run, and a name left behind by an earlier process must never be taken for
// this one's (a "missing" file that exists). Removed when the process ends.
const std::string& TempFolder() {
  static const pid_t owner = getpid();
  // Never destroyed: the handler that removes it runs after static destructors.
  static const std::string& folder = *new std::string([] {
    const char* dir = std::getenv("TEST_TMPDIR");
    std::string pattern =
        std::string(dir && *dir ? dir : "/tmp") + "/zv_" + std::to_string(getpid()) + "_XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit([] {
      std::error_code ignored;
      if (getpid() == owner) std::filesystem::remove_all(TempFolder(), ignored);
    });
    return pattern;
  }());
  return folder;
}

std::string TempPath(const std::string& name) {
  return TempFolder() + "/" + std::to_string(g_counter++) + "_" + name;
}

RunResult RunProcess(const std::string& executable, const std::vector<std::string>& args,
                     int timeLimitSeconds) {
  RunResult r{-1, "", "", {}, 0};
  std::vector<std::string> argv{executable};
  argv.insert(argv.end(), args.begin(), args.end());
  // A name without a slash is the file beside the test, not a program on PATH.
  if (executable.find('/') == std::string::npos) argv[0] = "./" + executable;
  ChildProcess child(argv);
  if (!child.Started()) {
    r.err = child.StartError();
    return r;
  }
  const int code = child.Wait(timeLimitSeconds);
  r.out = child.Out();
  r.err = child.Err();
  r.cpuSeconds = child.CpuSeconds();
  if (child.TimedOut())
    r.err += "\n[killed after " + std::to_string(timeLimitSeconds) + " s]";
  else if (!child.Signalled())
    r.exitCode = code;
  CollectStates(&r);
  return r;
}

namespace {

std::string WriteScript(const std::string& script) {
  std::string path = TempPath("script.zvs");
  std::ofstream file(path);
  file << script;
  return path;
}

std::vector<std::string> HeadlessArgs(const std::string& scriptPath, const std::vector<std::string>& extra) {
  std::vector<std::string> args{"--headless", "--script", scriptPath};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

#ifdef ZELVATRO_EXE
// The files a run writes: screenshots and state files of its script, and the
// recording; and the patch files it opens or saves, which the web run must
// find as the native run found them.
struct Artefact {
  std::string path;
  bool png;
  bool exists = false;
  std::string bytes;
  bool patch = false;
  bool existedBefore = false;
  std::string before;
};

std::vector<Artefact> ArtefactsOf(const std::string& script, const std::vector<std::string>& args) {
  std::vector<Artefact> files;
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string command, path;
    words >> command >> path;
    if ((command == "screenshot" || command == "state") && !path.empty() && path != "-")
      files.push_back({path, command == "screenshot", false, {}, false, false, {}});
    bool named = std::any_of(files.begin(), files.end(), [&](const Artefact& a) { return a.path == path; });
    if ((command == "open" || command == "save") && !path.empty() && !named) {
      Artefact a{path, false, false, {}, true, false, {}};
      std::ifstream file(path, std::ios::binary);
      a.existedBefore = std::filesystem::is_regular_file(path) && file;
      if (a.existedBefore)
        a.before.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
      files.push_back(a);
    }
  }
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--record") files.push_back({args[i + 1], false, false, {}, false, false, {}});
  return files;
}

void Take(Artefact* a) {
  std::ifstream file(a->path, std::ios::binary);
  a->exists = std::filesystem::is_regular_file(a->path) && file;
  if (!a->exists) return;
  a->bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The web build's run of the same script must give the same exit code,
// output, states and files; screenshots are compared by their pixels, since
// the two builds encode PNG differently. The native files are left in place.
void CompareWithWebBuild(const char* js, const std::vector<std::string>& args, const RunResult& native,
                         std::vector<Artefact> files) {
  // Only files are taken away and put back: a folder in the way stays.
  std::error_code ignored;
  files.erase(std::remove_if(files.begin(), files.end(),
                             [&](const Artefact& a) {
                               return std::filesystem::exists(a.path, ignored) &&
                                      !std::filesystem::is_regular_file(a.path, ignored);
                             }),
              files.end());
  for (Artefact& a : files) {
    Take(&a);
    if (a.existedBefore)
      std::ofstream(a.path, std::ios::binary) << a.before;
    else
      std::remove(a.path.c_str());
  }
  const char* node = std::getenv("ZELVATRO_NODE");
  std::vector<std::string> nodeArgs{"--no-experimental-fetch", js};
  nodeArgs.insert(nodeArgs.end(), args.begin(), args.end());
  RunResult web = RunProcess(node && *node ? node : "/usr/bin/node", nodeArgs);
  std::string what = "the web build under node, with arguments";
  for (const std::string& arg : args) what += " " + arg;
  EXPECT_EQ(web.exitCode, native.exitCode) << what << "\n" << web.err;
  EXPECT_EQ(web.out, native.out) << what;
  EXPECT_EQ(web.err, native.err) << what;
  for (Artefact& a : files) {
    Artefact w{a.path, a.png, false, {}, false, false, {}};
    Take(&w);
    EXPECT_EQ(w.exists, a.exists) << what << ": " << a.path;
    if (a.png && w.exists && a.exists) {
      Image webImage = LoadPng(a.path);
      std::ofstream(a.path, std::ios::binary) << a.bytes;
      Image nativeImage = LoadPng(a.path);
      EXPECT_TRUE(webImage.width > 0 && webImage.width == nativeImage.width &&
                  webImage.height == nativeImage.height && webImage.pixels == nativeImage.pixels)
          << what << ": the pixels of " << a.path << " differ";
    } else if (!a.png) {
      EXPECT_TRUE(w.bytes == a.bytes) << what << ": " << a.path << " differs";
    }
    if (a.exists)
      std::ofstream(a.path, std::ios::binary) << a.bytes;
    else
      std::remove(a.path.c_str());
  }
}

#endif  // ZELVATRO_EXE

}  // namespace

RunResult RunFrontEndProgram(const std::string& executable, const std::string& script,
                             const std::vector<std::string>& extraArgs, int timeLimitSeconds) {
  std::string path = WriteScript(script);
  RunResult r = RunProcess(executable, HeadlessArgs(path, extraArgs), timeLimitSeconds);
  std::remove(path.c_str());
  return r;
}

// With ZELVATRO_WASM_JS naming the web build's zelvatro_headless.js, every
// run is repeated there (CompareWithWebBuild). Runs that make the N-th
// allocation fail are not: the two builds allocate differently.
RunResult RunZelvatro(const std::string& script, const std::vector<std::string>& extraArgs) {
#ifdef ZELVATRO_EXE
  std::string path = WriteScript(script);
  std::vector<std::string> args = HeadlessArgs(path, extraArgs);
  std::vector<Artefact> files = ArtefactsOf(script, args);  // the patch files as they are before
  RunResult r = RunProcess(ZELVATRO_EXE, args);
  const char* js = std::getenv("ZELVATRO_WASM_JS");
  bool failsAllocations = std::find(args.begin(), args.end(), "--fail-alloc") != args.end();
  if (js && *js && !failsAllocations && r.exitCode != -1) CompareWithWebBuild(js, args, r, files);
  std::remove(path.c_str());
  return r;
#else
  (void)script;
  (void)extraArgs;
  return {-1, "", "zelvatro was not built", {}, 0};
#endif
}
