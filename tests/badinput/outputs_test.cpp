// Output names that are not plain new files: devices, FIFOs, links planted
// beside or at the name, leftovers, shared folders, full disks, a killed
// recording, names that would garble a message. Devices are nodes made in a
// temporary folder (root only), full disks a small tmpfs in a private mount
// namespace; the machine's own /dev is never touched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/testrun.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A fresh folder of the test's own.
std::string Folder(const std::string& name) {
  std::string dir = TempPath(name);
  fs::create_directories(dir);
  return dir;
}

// zelvatro --headless --script SCRIPT ARGS..., run by sh in dir.
RunResult RunIn(const std::string& dir, const std::string& script, const std::string& args = "",
                const std::string& before = "") {
  std::ofstream(dir + "/run.zvs") << script;
  return RunProcess("/bin/sh",
                    {"-c", "cd '" + dir + "' || exit 1; " + before + std::string(ZELVATRO_EXE) +
                               " --headless --script run.zvs " + args},
                    60);
}

bool IsCharDevice(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}
bool IsFifo(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Everything in dir but the script.
std::vector<std::string> Leftovers(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename() != "run.zvs") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const char kPlayOneSecond[] = "tap 218 36\nwait 1000\n";

// A null and a full device of our own: written through, never replaced,
// never removed, their errors reported.
TEST(SpecialOutputs, DevicesAreWrittenThroughNotReplaced) {
  std::string dir = Folder("devices");
  if (RunQuietly({"mknod", dir + "/null", "c", "1", "3"}) != 0 ||
      RunQuietly({"mknod", dir + "/full", "c", "1", "7"}) != 0)
    GTEST_SKIP() << "cannot make device nodes here (needs root)";
  struct Case {
    std::string script, args;
    int code;
    const char* message;  // on standard error; empty for none
  } cases[] = {
      {"state null\nscreenshot null\n", "", 0, ""},
      {"state full\n", "", 2, "script:1: cannot write full: No space left on device"},
      {"screenshot full\n", "", 2, "cannot write full: No space left on device"},
      {std::string(kPlayOneSecond) + "bogus\n", "--record null", 2, "unknown command 'bogus'"},
      {kPlayOneSecond, "--record null", 0, ""},
      {kPlayOneSecond, "--record full", 2, "cannot write recording full: No space left on device"},
  };
  for (const Case& c : cases) {
    RunResult r = RunIn(dir, c.script, c.args);
    EXPECT_EQ(r.exitCode, c.code) << c.script << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.script << c.args << ": " << r.err;
    EXPECT_TRUE(IsCharDevice(dir + "/null") && IsCharDevice(dir + "/full")) << c.script << c.args;
    EXPECT_EQ(Leftovers(dir), (std::vector<std::string>{"full", "null"})) << c.script << c.args;
  }
  fs::remove_all(dir);
}

// A FIFO nobody reads is refused at once, not waited on for ever; one that
// is read gets the state, or the recording as a streamed WAV.
TEST(SpecialOutputs, FifosAreWrittenThroughOrRefusedWhenNobodyReads) {
  std::string dir = Folder("fifos");
  ASSERT_EQ(mkfifo((dir + "/out").c_str(), 0644), 0);
  RunResult record = RunIn(dir, kPlayOneSecond, "--record out");
  EXPECT_EQ(record.exitCode, 2) << record.err;
  EXPECT_NE(record.err.find("cannot write recording out: it is a FIFO that no program reads"),
            std::string::npos)
      << record.err;
  RunResult state = RunIn(dir, "state out\nstate -\n");
  EXPECT_EQ(state.exitCode, 2) << state.err;
  EXPECT_TRUE(state.states.empty());

  RunResult read = RunIn(dir, "state out\n", "", "cat out > got.json & sleep 0.2; ");
  EXPECT_EQ(read.exitCode, 0) << read.err;
  RunResult wav = RunIn(dir, kPlayOneSecond, "--record out; wait", "cat out > got.wav & sleep 0.2; ");
  EXPECT_EQ(wav.exitCode, 0) << wav.err;
  EXPECT_TRUE(IsFifo(dir + "/out"));
  EXPECT_EQ(ReadAll(dir + "/got.json").find("{\"audio\""), 0u) << ReadAll(dir + "/got.json");
  std::string bytes = ReadAll(dir + "/got.wav");
  ASSERT_EQ(bytes.size(), 44u + 22050 * 2);
  EXPECT_EQ(bytes.substr(40, 4), "\xda\xff\xff\xff") << "a streamed WAV claims the largest size";
  fs::remove_all(dir);
}

// An ordinary user: a device it may write is written through (it used to
// fail making NAME.part beside it in /dev), a file it may not write is
// refused rather than replaced behind its back.
TEST(SpecialOutputs, AnOrdinaryUserWritesDevicesAndLeavesReadOnlyFiles) {
  std::string dir = Folder("user");
  if (geteuid() != 0 || RunQuietly({"mknod", "-m", "666", dir + "/null", "c", "1", "3"}) != 0)
    GTEST_SKIP() << "needs root to make a device node and run as another user";
  chmod(dir.c_str(), 0755);  // the user may not create files here
  std::ofstream(dir + "/ro.json") << "kept";
  chmod((dir + "/ro.json").c_str(), 0444);
  RunResult r = RunIn(dir, "state null\nstate -\nstate ro.json\n", "",
                      "exec setpriv --reuid=65534 --regid=65534 --clear-groups ");
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(r.states.size(), 1u) << "the device was written: " << r.err;
  EXPECT_NE(r.err.find("script:3: cannot write ro.json: Permission denied"), std::string::npos) << r.err;
  EXPECT_TRUE(IsCharDevice(dir + "/null"));
  EXPECT_EQ(ReadAll(dir + "/ro.json"), "kept");
  EXPECT_EQ(Leftovers(dir), (std::vector<std::string>{"null", "ro.json"}));
  fs::remove_all(dir);
}

// Headless, standard output into a pipe nobody reads blocks the run (as any
// program's would), but SIGTERM still ends it, saying what was not written.
TEST(SpecialOutputs, TerminationEndsAWriteNobodyTakes) {
  std::string dir = Folder("stalled");
  ASSERT_EQ(mkfifo((dir + "/out").c_str(), 0644), 0);
  std::string script;
  for (int i = 0; i < 80; ++i) script += "state -\n";  // far past the pipe's 64 KiB
  std::ofstream(dir + "/run.zvs") << script;
  std::string command =
      "cd '" + dir + "' && exec 3<> out && { " + ZELVATRO_EXE +
      " --headless --script run.zvs > out & pid=$!; sleep 1; kill -TERM $pid; wait $pid; echo rc=$?; }";
  RunResult r = RunProcess("/bin/sh", {"-c", command}, 20);
  EXPECT_EQ(r.out, "rc=2\n") << r.err;
  EXPECT_NE(r.err.find("cannot write the state to standard output"), std::string::npos) << r.err;
  fs::remove_all(dir);
}

// A fixed temporary name beside the output was a target for a planted link
// and clobbered what was there; the temporary now has a name of its own.
TEST(OutputNames, PlantedLinksAndLeftoversBesideTheNameAreLeftAlone) {
  std::string dir = Folder("planted");
  std::ofstream(dir + "/victim") << "victim";
  std::ofstream(dir + "/out.png.part") << "mine";
  fs::create_symlink(dir + "/victim", dir + "/out.json.part");
  fs::create_symlink(dir + "/victim", dir + "/out.wav.part");
  RunResult r =
      RunIn(dir, std::string(kPlayOneSecond) + "state out.json\nscreenshot out.png\n", "--record out.wav");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadAll(dir + "/victim"), "victim");
  EXPECT_EQ(ReadAll(dir + "/out.png.part"), "mine");
  EXPECT_TRUE(fs::is_symlink(dir + "/out.json.part"));
  EXPECT_EQ(ReadAll(dir + "/out.json").find("{\"audio\""), 0u);
  EXPECT_EQ(ReadAll(dir + "/out.wav").size(), 44u + 22050 * 2);
  EXPECT_EQ(Leftovers(dir), (std::vector<std::string>{"out.json", "out.json.part", "out.png", "out.png.part",
                                                      "out.wav", "out.wav.part", "victim"}));
  fs::remove_all(dir);
}

// Two runs writing one name never collide: each file is whole.
TEST(OutputNames, TwoRunsWritingOneNameBothSucceed) {
  std::string dir = Folder("two");
  std::string script;
  for (int i = 0; i < 150; ++i) script += "state out.json\n";
  std::ofstream(dir + "/run.zvs") << script;
  std::string one = std::string(ZELVATRO_EXE) + " --headless --script run.zvs";
  RunResult r = RunProcess("/bin/sh", {"-c", "cd '" + dir + "' && { " + one + " & " + one +
                                                 " & wait %1; a=$?; wait %2; b=$?; echo $a $b; }"});
  EXPECT_EQ(r.out, "0 0\n") << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Leftovers(dir), (std::vector<std::string>{"out.json"}));
  fs::remove_all(dir);
}

// The user's own link is followed: the file it points to is replaced, the
// link stays. A failed run leaves both as they were.
TEST(OutputNames, OwnLinksAreFollowedAndKeptPermissionsHonoured) {
  std::string dir = Folder("links");
  fs::create_directories(dir + "/real");
  std::ofstream(dir + "/real/take.wav") << "old take";
  fs::create_symlink("real/take.wav", dir + "/link.wav");
  fs::create_symlink("real/new.json", dir + "/dangling.json");
  std::ofstream(dir + "/kept.json") << "{}";
  chmod((dir + "/kept.json").c_str(), 0640);

  RunResult failed = RunIn(dir, std::string(kPlayOneSecond) + "bogus\n", "--record link.wav");
  EXPECT_EQ(failed.exitCode, 2);
  EXPECT_TRUE(fs::is_symlink(dir + "/link.wav"));
  EXPECT_EQ(ReadAll(dir + "/real/take.wav"), "old take");

  RunResult r =
      RunIn(dir, std::string(kPlayOneSecond) + "state dangling.json\nstate kept.json\nstate new.json\n",
            "--record link.wav", "umask 027; ");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir + "/link.wav") && fs::is_symlink(dir + "/dangling.json"));
  EXPECT_EQ(ReadAll(dir + "/real/take.wav").size(), 44u + 22050 * 2);
  EXPECT_EQ(ReadAll(dir + "/real/new.json").find("{\"audio\""), 0u);
  auto mode = [&](const std::string& name) {
    struct stat st;
    return stat((dir + "/" + name).c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  };
  EXPECT_EQ(mode("kept.json"), 0640) << "the existing file's permissions";
  EXPECT_EQ(mode("new.json"), 0640) << "a new file's: 0666 less the umask";
  EXPECT_EQ(Leftovers(dir + "/real"), (std::vector<std::string>{"new.json", "take.wav"}));
  fs::remove_all(dir);
}

// In a shared sticky folder (as /tmp) another user's link is not followed,
// as the kernel's own protection would refuse it; root may hand the link to
// another user, so only root runs this.
TEST(OutputNames, AnotherUsersLinkInASharedFolderIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a link owned by another user";
  std::string dir = Folder("shared");
  chmod(dir.c_str(), 01777);
  std::ofstream(dir + "/victim") << "victim";
  fs::create_symlink(dir + "/victim", dir + "/out.json");
  ASSERT_EQ(lchown((dir + "/out.json").c_str(), 65534, 65534), 0);
  RunResult r = RunIn(dir, "state out.json\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(
      r.err.find("cannot write out.json: it is a symbolic link in a shared folder, made by another user"),
      std::string::npos)
      << r.err;
  EXPECT_EQ(ReadAll(dir + "/victim"), "victim");
  fs::remove_all(dir);
}

// A full disk (a 64 KiB tmpfs of a private mount namespace): the outputs are
// reported and nothing is left, neither under the names nor beside them.
TEST(OutputCutShort, AFullDiskLeavesNothingBehind) {
  std::string disk = Folder("fulldisk"), scripts = Folder("fullscripts");
  std::string unshare = geteuid() == 0 ? "-m" : "-rm";
  if (RunQuietly({"unshare", unshare, "true"}) != 0) GTEST_SKIP() << "no private mount namespaces";
  struct Case {
    const char* what;
    std::string script, args, fill, message;
  } cases[] = {
      {"cut short at its end", "tap 218 36\nwait 5000\n", "--record out.wav", "",
       "cannot write recording out.wav: "},
      {"cut short while it runs", "tap 218 36\nwait 8000\n", "--record out.wav", "",
       "cannot write recording out.wav: "},
      {"a state file", "state out.json\n", "", "64", "script:1: cannot write out.json: "},
  };
  for (const Case& c : cases) {
    std::ofstream(scripts + "/run.zvs") << c.script;
    std::string inner =
        "mount -t tmpfs -o size=64k tmpfs '" + disk + "' || exit 77; cd '" + disk + "' && " +
        (c.fill.empty() ? "" : "dd if=/dev/zero of=filler bs=1k count=" + c.fill + " 2> /dev/null; ") +
        ZELVATRO_EXE + " --headless --script '" + scripts + "/run.zvs' " + c.args + "; echo rc=$?; ls -A";
    RunResult r = RunProcess("/usr/bin/unshare", {unshare, "sh", "-c", inner});
    if (r.exitCode == 77) GTEST_SKIP() << "cannot mount a tmpfs here: " << r.err;
    EXPECT_NE(r.err.find(c.message + "No space left on device"), std::string::npos)
        << c.what << ": " << r.err;
    EXPECT_EQ(r.out, c.fill.empty() ? "rc=2\n" : "rc=2\nfiller\n") << c.what << ": " << r.err;
  }
  fs::remove_all(disk);
  fs::remove_all(scripts);
}

// SIGKILL in the middle of a recording: the name keeps what it held, and
// beside it is the temporary, a valid WAV of the pieces written so far.
TEST(Recording, AKilledRunLeavesOnlyItsTemporary) {
  std::string dir = Folder("killed");
  std::ofstream(dir + "/take.wav") << "old take";
  ASSERT_EQ(mkfifo((dir + "/run.fifo").c_str(), 0644), 0);
  std::string command =
      "cd '" + dir + "' && { " + ZELVATRO_EXE + " --headless --script run.fifo --record take.wav & " +
      "pid=$!; exec 4> run.fifo; echo 'tap 218 36' >&4; echo 'wait 10000' >&4; echo 'state -' >&4; " +
      "while [ ! -s state.out ] && kill -0 $pid; do sleep 0.05; done; kill -KILL $pid; wait $pid; " +
      "echo rc=$?; } > state.out";
  RunResult r = RunProcess("/bin/sh", {"-c", command}, 30);
  EXPECT_NE(ReadAll(dir + "/state.out").find("rc=137"), std::string::npos)
      << ReadAll(dir + "/state.out") << r.err;
  EXPECT_EQ(ReadAll(dir + "/take.wav"), "old take");
  std::vector<std::string> left = Leftovers(dir);
  ASSERT_EQ(left.size(), 4u) << "run.fifo, state.out, take.wav and the temporary";
  std::string temp = left[3];
  EXPECT_EQ(temp.rfind("take.wav.", 0), 0u) << temp;
  EXPECT_EQ(temp.size(), std::string("take.wav.XXXXXX.part").size()) << temp;
  // Ten seconds played: one whole piece of 262144 bytes written and counted.
  std::string bytes = ReadAll(dir + "/" + temp);
  ASSERT_EQ(bytes.size(), 44u + 262144u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(40, 4), std::string("\x00\x00\x04\x00", 4)) << "the header counts what was written";
  fs::remove_all(dir);
}

// Names with a line end, an escape sequence or a backslash: one line, every
// such byte escaped the same way, backslashes doubled.
TEST(Messages, NamesAndBytesAreEscapedAlikeEverywhere) {
  std::string dir = Folder("names");
  std::string name = dir + "/no such/a\nb\x1b[31m\\c";
  std::string shown = dir + "/no such/a\\x0ab\\x1b[31m\\\\c";
  // A script line ends at a line end: its name has the rest.
  std::string inScript = dir + "/no such/b\x1b[31m\\c", inScriptShown = dir + "/no such/b\\x1b[31m\\\\c";
  std::string script = dir + "/run.zvs";
  std::ofstream(script) << "state " << inScript << ".json\n";
  std::ofstream(dir + "/bad.zvs") << "a\\b\x7f 1 2\n";
  // A patch file's word in a message, shown once escaped; the name's é as it is.
  std::ofstream(dir + "/bad\xc3\xa9.zvp") << "zelvatro-patch 1\n\x01\\ 1 2\n";
  std::ofstream(dir + "/patch.zvs") << "open " << dir << "/bad\xc3\xa9.zvp\n";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--headless", "--script", name + ".zvs"}, "zelvatro: cannot read script " + shown + ".zvs: "},
      {{"--headless", "--script", script, "--mic", name + ".wav"},
       "zelvatro: cannot read mic file " + shown + ".wav: "},
      {{"--headless", "--script", script, "--record", name + ".wav"},
       "zelvatro: cannot write recording " + shown + ".wav: No such file or directory\n"},
      {{"--headless", "--script", script},
       "script:1: cannot write " + inScriptShown + ".json: No such file or directory (in "},
      {{"--headless", "--script", dir + "/bad.zvs"}, "script:1: unknown command 'a\\\\b\\x7f' (in "},
      {{"--headless", "--script", dir + "/patch.zvs"},
       "script:1: " + dir + "/bad\xc3\xa9.zvp:2: unknown entry '\\x01\\\\' (a line is a module"},
  };
  for (const Case& c : cases) {
    RunResult r = RunProcess(ZELVATRO_EXE, c.args);
    EXPECT_EQ(r.exitCode, 2) << c.message;
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  }
  fs::remove_all(dir);
}

}  // namespace
