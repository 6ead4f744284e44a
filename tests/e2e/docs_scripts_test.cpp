// The scripts shipped with the program (the demo, the README's pictures) run
// to their end and write every picture they name, here into the test's
// temporary folder; the demo also records its sound as scripts/run.sh does.
// --help, the README and the manual page name the same options and commands.
#include <gtest/gtest.h>
#include <fstream>
#include <regex>
#include <set>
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

std::string ReadSource(const std::string& name) {
  std::ifstream in(std::string(ZELVATRO_SOURCE_DIR) + "/" + name);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The README shows --help's option lines as they are; the manual page has a
// paragraph for each option and each script command --help lists.
TEST(ShippedDocs, HelpReadmeAndManualPageAgree) {
  RunResult help = RunProcess(ZELVATRO_EXE, {"--help"});
  ASSERT_EQ(help.exitCode, 0) << help.err;
  std::string readme = ReadSource("README.md"), manual = ReadSource("packaging/zelvatro.1");
  std::set<std::string> options, commands;
  std::istringstream lines(help.out);
  bool inCommands = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Script commands", 0) == 0) inCommands = true;
    if (!inCommands && line.rfind("  -", 0) == 0) {
      EXPECT_NE(readme.find("    " + line + "\n"), std::string::npos) << "README lacks: " << line;
    }
    std::smatch m;
    const std::regex option("(^|[ ,])(--?[a-z-]+)");
    for (std::string rest = line; !inCommands && std::regex_search(rest, m, option); rest = m.suffix())
      options.insert(m[2]);
    if (inCommands && std::regex_search(line, m, std::regex("^  ([a-z]+) ")))
      for (std::string rest = line; std::regex_search(rest, m, std::regex("(^  |\\| )([a-z]+) [A-Z]"));
           rest = m.suffix())
        commands.insert(m[2]);
  }
  EXPECT_GE(options.size(), 11u);
  for (const char* c :
       {"tap", "press", "move", "release", "drag", "key", "type", "wait", "screenshot", "state"})
    EXPECT_EQ(commands.count(c), 1u) << "--help's commands not read: " << c;
  for (const std::string& o : options) {
    std::string roff;  // each '-' as roff's minus sign
    for (char c : o) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    bool found = false;
    for (const char* after : {" ", "\n", "\""})
      found = found || manual.find(roff + after) != std::string::npos;
    EXPECT_TRUE(found) << "the manual page lacks " << o;
  }
  for (const std::string& c : commands)
    EXPECT_TRUE(manual.find(".BI " + c + " ") != std::string::npos ||
                manual.find("\\fP" + c) != std::string::npos)
        << "the manual page lacks " << c;
}

}  // namespace
