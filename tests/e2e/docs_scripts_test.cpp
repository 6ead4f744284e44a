// The scripts shipped with the program (the demo, the README's pictures) run
// to their end and write every picture they name, here into the test's
// temporary folder; the demo also records its sound as scripts/run.sh does.
// --help, the README and the manual page name the same options and commands;
// the README's option block and command table are --help's, both ways.
#include <gtest/gtest.h>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>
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

// Lines of text from the one that starts with first up to the next blank line.
std::vector<std::string> Block(const std::string& text, const std::string& first) {
  std::vector<std::string> block;
  std::istringstream lines(text);
  bool in = false;
  for (std::string line; std::getline(lines, line);) {
    if (!in && line.rfind(first, 0) != 0) continue;
    if (in && line.empty()) break;
    in = true;
    block.push_back(line);
  }
  return block;
}

// The README's option block, without its indent.
std::vector<std::string> ReadmeOptions(const std::string& readme) {
  std::vector<std::string> block;
  for (const std::string& line : Block(readme, "    zelvatro [options]")) block.push_back(line.substr(4));
  return block;
}

// --help's option lines, its usage line as the README shows it.
std::vector<std::string> HelpOptions(const std::string& help) {
  std::vector<std::string> block = Block(help, "Usage: ");
  if (!block.empty()) block[0] = block[0].substr(7);
  return block;
}

// The option names of the help lines: words starting with '-' before the
// description (which begins after two spaces).
std::set<std::string> OptionNames(const std::vector<std::string>& help) {
  std::set<std::string> names;
  for (size_t i = 1; i < help.size(); i++) {
    std::istringstream words(help[i].substr(0, help[i].find("  ", 2)));
    for (std::string word; words >> word;) {
      if (word.back() == ',') word.pop_back();
      if (word.rfind("-", 0) == 0) names.insert(word);
    }
  }
  return names;
}

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(' '), last = s.find_last_not_of(' ');
  return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

// --help's command forms ("tap X Y", "state -"): each line's syntax, before
// its description, split at " | ".
std::set<std::string> HelpCommandForms(const std::string& help) {
  std::set<std::string> forms;
  std::vector<std::string> block = Block(help, "Script commands");
  for (size_t i = 1; i < block.size(); i++) {
    std::string syntax = block[i].substr(0, block[i].find("  ", 2)) + " | ";
    for (size_t at; (at = syntax.find(" | ")) != std::string::npos; syntax.erase(0, at + 3))
      forms.insert(Trimmed(syntax.substr(0, at)));
  }
  return forms;
}

// The README's command table: the forms in backticks in each row's first cell.
std::set<std::string> ReadmeCommandForms(const std::string& readme) {
  std::set<std::string> forms;
  const size_t section = readme.find("## Script language");
  std::istringstream lines(readme.substr(section, readme.find("\n## ", section + 1) - section));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| `", 0) != 0) continue;
    const std::string cell = line.substr(0, line.find(" |", 2));
    for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open + 1)) {
      const size_t close = cell.find('`', open + 1);
      if (close == std::string::npos) break;
      forms.insert(cell.substr(open + 1, close - open - 1));
      open = close;
    }
  }
  return forms;
}

// The README shows --help's option lines as they are, and its command table
// has exactly the command forms --help lists; the manual page has a paragraph
// for each option and each script command.
TEST(ShippedDocs, HelpReadmeAndManualPageAgree) {
  RunResult help = RunProcess(ZELVATRO_EXE, {"--help"});
  ASSERT_EQ(help.exitCode, 0) << help.err;
  std::string readme = ReadSource("README.md"), manual = ReadSource("packaging/zelvatro.1");

  const std::vector<std::string> helpOptions = HelpOptions(help.out);
  EXPECT_EQ(ReadmeOptions(readme), helpOptions);
  const std::set<std::string> options = OptionNames(helpOptions);
  EXPECT_GE(options.size(), 11u);
  EXPECT_EQ(options.count("--version"), 1u) << "--help's options not read";

  const std::set<std::string> forms = HelpCommandForms(help.out);
  EXPECT_EQ(ReadmeCommandForms(readme), forms);
  std::set<std::string> commands;
  for (const std::string& form : forms) commands.insert(form.substr(0, form.find(' ')));
  EXPECT_EQ(commands, (std::set<std::string>{"tap", "press", "move", "release", "drag", "key", "type", "wait",
                                             "screenshot", "state", "save", "open"}))
      << "--help's commands not read as they are";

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
