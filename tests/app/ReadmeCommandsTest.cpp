// The README's command tables and the console's `help` name the same commands: a command added,
// renamed or dropped on one side only makes operators type what the program does not know, or
// leaves a command nobody finds.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/AppProcess.h"
#include "tests/support/TempDir.h"

using namespace testing_support;

namespace {

std::string firstWord(const std::string& text) {
  const auto begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find(' ', begin) - begin);
}

// The first cell of a table row; a `\|` inside it is part of the cell.
std::string firstCell(const std::string& row) {
  std::string cell;
  for (std::size_t i = 1; i < row.size(); ++i) {
    if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
      cell += '|';
      ++i;
    } else if (row[i] == '|') {
      break;
    } else {
      cell += row[i];
    }
  }
  return cell;
}

// The first word of every command quoted in the first cells of the tables headed "| command |".
// Shortened forms that continue the command before them (`... joints N`, `.Reset`) name none.
std::set<std::string> readmeCommands(const std::string& readme) {
  std::set<std::string> names;
  std::istringstream in(readme);
  bool inTable = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("| command |")) {
      inTable = true;
      continue;
    }
    if (!line.starts_with("|")) inTable = false;
    if (!inTable || line.starts_with("|---")) continue;
    const std::string cell = firstCell(line);
    for (std::size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
      const std::size_t close = cell.find('`', open + 1);
      if (close == std::string::npos) break;
      const std::string word = firstWord(cell.substr(open + 1, close - open - 1));
      if (!word.empty() && !word.starts_with(".")) names.insert(word);
      open = close + 1;
    }
  }
  return names;
}

// The commands `help` prints: the built-in ones in its leading "commands:" block, separated by
// " | ", then the first word of every line that starts a family (indented lines continue one).
std::set<std::string> helpCommands(const std::string& help) {
  std::set<std::string> names{"help"};  // it answered
  std::istringstream in(help);
  bool builtIn = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("commands:")) {
      builtIn = true;
      line.erase(0, std::string("commands:").size());
    } else if (!line.starts_with(" ")) {
      builtIn = false;
    }
    if (!builtIn) {
      if (!line.empty() && line[0] != ' ') names.insert(firstWord(line));
      continue;
    }
    for (std::size_t from = 0;;) {
      const std::size_t bar = line.find(" | ", from);
      const std::string word = firstWord(line.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
      if (!word.empty() && word != "|") names.insert(word);
      if (bar == std::string::npos) break;
      from = bar + 3;
    }
  }
  return names;
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& word : words) text += (text.empty() ? "" : ", ") + word;
  return text;
}

}  // namespace

TEST(ReadmeCommandsTest, TheReadmeTablesAndHelpNameTheSameCommands) {
  TempDir dir;
  auto args = scriptedStart(dir, "help\nquit\n");
  args.insert(args.end(), {"--log-level", "none"});
  const AppResult r = runApp(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_NE(r.out.find("commands:"), std::string::npos) << r.out;

  const std::set<std::string> inReadme = readmeCommands(readFile(std::string(HC_SOURCE_DIR) + "/README.md"));
  const std::set<std::string> inHelp = helpCommands(r.out);
  // Both parsers found their tables at all: the built-in commands are on both sides.
  for (const char* name : {"press", "call", "show", "quit", "sim"}) {
    EXPECT_TRUE(inReadme.contains(name)) << name;
    EXPECT_TRUE(inHelp.contains(name)) << name;
  }
  std::vector<std::string> onlyReadme, onlyHelp;
  for (const auto& name : inReadme)
    if (!inHelp.contains(name)) onlyReadme.push_back(name);
  for (const auto& name : inHelp)
    if (!inReadme.contains(name)) onlyHelp.push_back(name);
  EXPECT_TRUE(onlyReadme.empty()) << "README.md lists commands that help does not know: " << joined(onlyReadme);
  EXPECT_TRUE(onlyHelp.empty()) << "help knows commands that README.md's tables leave out: " << joined(onlyHelp);
}
