// The front end's command-line options.
#pragma once
#include <string>

struct FrontEndOptions {
  bool headless = false;
  bool help = false, version = false, listAudioDevices = false;
  std::string script;  // "-" for standard input, empty for none
  int scale = 0;       // 0: the largest whole factor that fits the display
  std::string micFile, recordFile, audioDevice, waveFault;
  int failAlloc = 0;
  std::string patchFile;  // the patch to start with, empty for the default one
};

// False with a one-line message for unknown options and bad values.
bool ParseOptions(int argc, char** argv, FrontEndOptions* options, std::string* error);
const char* UsageText();
