// Command-line parsing of the front end.
#include "frontends/common/options.h"
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// Turns the argument list into FrontEndOptions in one pass, then checks the options against each
// other. Helpers take an option's value from the next argument, move the shared index past it and
// test it. The first problem stops the parsing with a message, and the fields set until then stay
// set, so the result counts only when the return value is true. ParseOptions expects a structure
// with its default values.
constexpr int kMaxScale = 16;
constexpr int kMaxFailAlloc = 1000000;

// Leaves *out alone on failure, so the field keeps its default. "12x" fails because strtol stops
// at the x, and a number too big for long comes back as the largest long, which the range test
// refuses.
bool ParseCount(const char* text, int low, int high, int* out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < low || v > high) return false;
  *out = int(v);
  return true;
}

// Options that take a value: the value is the next argument.
bool TakeValue(int argc, char** argv, int* i, std::string* value, std::string* error) {
  // The value is taken whatever it looks like, even with a leading '-': that is how "--script -"
  // gets through.
  if (*i + 1 >= argc) {
    *error = std::string("option ") + argv[*i] + " needs a value";
    return false;
  }
  *value = argv[++*i];
  return true;
}

bool ParseNumber(const std::string& name, const std::string& text, int low, int high, int* out,
                 std::string* error) {
  if (ParseCount(text.c_str(), low, high, out)) return true;
  *error = "option " + name + " needs a whole number from " + std::to_string(low) + " to " +
           std::to_string(high) + ", not '" + text + "'";
  return false;
}

}  // namespace

// The limits in this text are written out by hand. A change to the screen size or to the script's
// default number of drag steps has to be repeated here.
const char* UsageText() {
  return "Usage: zelvatro [options] [FILE.zvp]\n"
         "  FILE.zvp                start with this patch instead of the default one\n"
         "  --headless              no window: virtual screen, clock and audio devices\n"
         "  --script FILE           run the commands of FILE ('-' for standard input)\n"
         "  --scale N               window front end: show the screen N times enlarged\n"
         "  --mic FILE              the microphone records from this WAV, FLAC or Ogg file\n"
         "  --record FILE.wav       write everything the output device plays\n"
         "  --audio-device NAME     window front end: the sound output device\n"
         "  --list-audio-devices    print the sound devices and exit\n"
         "  --wave-fault SPEC       headless: make the virtual audio devices fail\n"
         "  --fail-alloc N          make the N-th heap allocation fail\n"
         "  --help, --version\n"
         "\n"
         "Script commands, one a line ('#' starts a comment; X 0..239, Y 0..319):\n"
         "  tap X Y | press X Y | move X Y | release X Y\n"
         "  drag X1 Y1 X2 Y2 [STEPS]   press, STEPS moves (8), release\n"
         "  key COMBO                  e.g. ctrl+q, escape, return, backspace, tab, shift+a\n"
         "  type TEXT                  the rest of the line, as typed characters\n"
         "  wait MS                    let MS milliseconds pass (virtual time headless)\n"
         "  screenshot FILE.png        the 240 by 320 screen\n"
         "  state FILE.json | state -  the program's state as one JSON line\n"
         "  save FILE.zvp | open FILE.zvp   the patch to or from a file\n"
         "\n"
         "Exit codes: 0 after a normal end, 2 for bad options, scripts or files.\n"
         "The manual: man zelvatro\n";
}

// A file option's empty value names no file: refused rather than read as "none".
static bool TakeFileName(int argc, char** argv, int* i, std::string* value, std::string* error) {
  if (!TakeValue(argc, argv, i, value, error)) return false;
  // TakeValue has already moved the index on to the value, so the message below finds the option's
  // name one place back.
  if (!value->empty()) return true;
  *error = std::string("option ") + argv[*i - 1] + " needs a file name, not an empty one";
  return false;
}

bool ParseOptions(int argc, char** argv, FrontEndOptions* o, std::string* error) {
  std::set<std::string> seen;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i], value;
    // Anything that is not an option is the patch file.
    if (arg.empty() || arg[0] != '-') {
      // A non-empty patchFile doubles as the sign that a file was given; this holds because an
      // empty name is refused below.
      if (!o->patchFile.empty()) {
        *error = "one patch file at most, not '" + o->patchFile + "' and '" + arg + "'";
        return false;
      }
      if (arg.empty()) {
        *error = "the patch file needs a name, not an empty one";
        return false;
      }
      o->patchFile = arg;
      continue;
    }
    // A second value would silently replace the first.
    if (!seen.insert(arg == "-h" ? "--help" : arg).second) {
      *error = "option " + arg + " is given twice";
      return false;
    }
    // "-h" and "--help" were entered in the set under one name, so giving both counts as twice.
    if (arg == "--headless") {
      o->headless = true;
    } else if (arg == "--help" || arg == "-h") {
      o->help = true;
    } else if (arg == "--version") {
      o->version = true;
    } else if (arg == "--list-audio-devices") {
      o->listAudioDevices = true;
    } else if (arg == "--script") {
      if (!TakeFileName(argc, argv, &i, &o->script, error)) return false;
    } else if (arg == "--scale") {
      // The lowest accepted factor is 1, so the default 0 can only mean that no scale was given.
      if (!TakeValue(argc, argv, &i, &value, error) ||
          !ParseNumber(arg, value, 1, kMaxScale, &o->scale, error))
        return false;
    } else if (arg == "--mic") {
      if (!TakeFileName(argc, argv, &i, &o->micFile, error)) return false;
    } else if (arg == "--record") {
      if (!TakeFileName(argc, argv, &i, &o->recordFile, error)) return false;
    } else if (arg == "--audio-device") {
      // An empty name passes here and leaves the field as it was, but the option still counts as
      // seen for the check against --headless.
      if (!TakeValue(argc, argv, &i, &o->audioDevice, error)) return false;
    } else if (arg == "--wave-fault") {
      if (!TakeValue(argc, argv, &i, &o->waveFault, error)) return false;
    } else if (arg == "--fail-alloc") {
      if (!TakeValue(argc, argv, &i, &value, error) ||
          !ParseNumber(arg, value, 1, kMaxFailAlloc, &o->failAlloc, error))
        return false;
    } else {
      *error = "unknown option '" + arg + "' (see --help)";
      return false;
    }
  }
  // Rules between options wait for the end of the loop, so their order on the command line does
  // not matter: --headless may come after --wave-fault.
  if (!o->waveFault.empty() && !o->headless) {
    *error = "--wave-fault works only with --headless";
    return false;
  }
  // Headless there is no window to scale and no sound device to choose.
  for (const char* windowOnly : {"--scale", "--audio-device"}) {
    // Asks the set, not the field's value, so the option is refused even when its value equals the
    // default.
    if (o->headless && seen.count(windowOnly)) {
      *error = std::string(windowOnly) + " works only in the window front end, not with --headless";
      return false;
    }
  }
  return true;
}
