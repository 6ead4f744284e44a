// The scripts shipped with the program (the demo, the README's pictures) run
// to their end and write every picture they name, here into the test's
// temporary folder; the demo also records its sound as scripts/run.sh does.
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include "tests/support/testrun.h"

namespace {

// The script with each file it writes moved to a fresh temporary path.
std::string Relocated(const std::string& file, std::vector<std::string>* outputs) {
  std::ifstream in(file);
  EXPECT_TRUE(in) << file;
  std::string script;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string command, path;
    words >> command >> path;
    if ((command == "screenshot" || command == "state") && !path.empty() && path != "-") {
      outputs->push_back(TempPath(path.substr(path.find_last_of('/') + 1)));
      line = command + " " + outputs->back();
    }
    script += line + "\n";
  }
  return script;
}

TEST(ShippedScripts, RunToTheirEndAndWriteWhatTheyName) {
  const std::string scripts[] = {"frontends/common/demo.zvs", "docs/screens.zvs"};
  for (const std::string& name : scripts) {
    std::vector<std::string> outputs;
    std::string script = Relocated(std::string(ZELVATRO_SOURCE_DIR) + "/" + name, &outputs);
    std::string wav = TempPath("demo.wav");
    RunResult r = RunZelvatro(script, {"--record", wav});
    EXPECT_EQ(r.exitCode, 0) << name << "\n" << r.err;
    EXPECT_FALSE(outputs.empty()) << name;
    for (const std::string& png : outputs) {
      EXPECT_EQ(LoadPng(png).width, 240) << name << ": " << png;
      std::remove(png.c_str());
    }
    std::remove(wav.c_str());
  }
}

}  // namespace
