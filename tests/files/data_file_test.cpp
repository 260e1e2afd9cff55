// How a data file's name finds its entry in its folder.
#include "files/data_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

struct Case {
  std::vector<std::string> entries;
  std::vector<std::string> asked;  // every one of these reaches `reached`
  std::string reached;
};

void expectReached(const Case& c) {
  TempDir dir;
  for (const std::string& entry : c.entries) std::ofstream(dir.path() / entry) << entry;
  for (const std::string& asked : c.asked) {
    SCOPED_TRACE(asked + " among " + std::to_string(c.entries.size()) + " entries");
    EXPECT_EQ(resolveDataFile(dir.path(), asked), dir.path() / c.reached);
  }
}

TEST(ResolveDataFile, EverySpellingOfANameReachesTheSameEntry) {
  const std::vector<Case> cases = {
      {.entries = {"FONT.DAT"},
       .asked = {"FONT.DAT", "font.Dat", "font.dat"},
       .reached = "FONT.DAT"},
      {.entries = {"font.dat"}, .asked = {"FONT.DAT", "font.Dat"}, .reached = "font.dat"},
      // Only ASCII letters fold; other bytes must be equal.
      {.entries = {"FONT.DAT_", "FONT.DA"}, .asked = {"font.dat"}, .reached = "font.dat"},
      {.entries = {},
       .asked = {"scores.dat"},
       .reached = "scores.dat"},  // none: the plain name, to fail or be created
  };
  for (const Case& c : cases) expectReached(c);
}

// Two entries that differ only in case: the first in byte order, whichever spelling asks, even
// the other entry's own.
TEST(ResolveDataFile, OfEntriesDifferingInCaseTheFirstInByteOrderIsReached) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows folder is case-insensitive: FONT.DAT and font.dat cannot stand "
                  "side by side";
#endif
  const std::vector<Case> cases = {
      {.entries = {"font.dat", "FONT.DAT"},
       .asked = {"FONT.DAT", "font.Dat", "font.dat"},
       .reached = "FONT.DAT"},
      {.entries = {"font.dat", "Font.dat", "font.Dat"},
       .asked = {"FONT.DAT", "font.Dat", "font.dat"},
       .reached = "Font.dat"},
  };
  for (const Case& c : cases) expectReached(c);
}

TEST(ResolveDataFile, ANameWithAFolderIsRefused) {
  for (const char* name : {"", ".", "..", "data/FONT.DAT", "/etc/passwd", "..\\FONT.DAT"}) {
    EXPECT_THROW(resolveDataFile(".", name), std::invalid_argument) << name;
  }
}

}  // namespace
