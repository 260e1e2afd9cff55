// A save that fails keeps the new row in the table; end to end, through the runner: the row
// reaches the file at the next save from the menu's scoreboard once the file is mended, and the
// game keeps one row however often the scoreboard asks for its name.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/driven_runner.h"
#include "support/score_records.h"
#include "support/sim_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Rows 1 to 10 of the table on disk as the game reads them: name, score, name, ...
std::vector<std::string> textsOnDisk(const fs::path& file) {
  return storedTexts(readFileBytes(file));
}

// The last `scores` the runner printed, its five lines.
std::string lastTable(const std::string& out) {
  const std::size_t at = out.rfind("\n1: ");
  if (at == std::string::npos) return "";
  const std::size_t end = out.find('\n', out.find("\n5: ", at) + 1);
  return out.substr(at + 1, end - at);
}

TEST(UnsavedScoreRow, ReachesTheFileAtTheScoreboardsSaveOnceTheFileIsMended) {
  struct Case {
    const char* what;
    std::vector<StoredRow> table;
    // From the menu, the scoreboard up to its key; its save follows.
    std::string scoreboard;
    std::vector<std::string> onDisk;
    const char* shownRow;  // the game's row in the table shown after the save
  };
  const std::string toScoreboard = "key Down\nkey Down\nkey Down\nkey Enter\nwait 1\n";
  const std::vector<Case> cases = {
      {.what = "the row at rank 5: the scoreboard shows it and saves it",
       .table = {{"A", "9000"}, {"B", "8000"}, {"C", "7000"}, {"D", "6000"}, {"echo", "5"}},
       .scoreboard = toScoreboard,
       .onDisk = {"A", "9000", "B", "8000", "C", "7000", "D", "6000", "ONE", "6"},
       .shownRow = "5: ONE|6\n"},
      {.what = "a score that still beats row 5: its name is asked again, in the row's place",
       .table = std::vector<StoredRow>(5, {"-", "0"}),
       .scoreboard = toScoreboard + "type TWO\nkey Enter\nwait 0.5\n",
       .onDisk = {"TWO", "6", "-", "0", "-", "0", "-", "0", "-", "0"},
       .shownRow = "1: TWO|6\n"},
  };
  ignoreBrokenPipes(true);  // a runner may end before it has read its whole script
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    copyDataFiles(dir.path());
    const fs::path file = dir.path() / "scores.dat";
    std::ofstream(file, std::ios::binary) << storedTable(c.table);
    DrivenRunner runner(dir.path(), "1");
    // A game of one fast-dropped shape (6 points), ended with Esc: the name entry waits.
    runner.send(
        "wait 3\nkey Enter\nwait 1\nhold LeftShift\nwait 1\nrelease LeftShift\nwait 0.5\n"
        "key Esc\nwait 2\nstate\n");
    ASSERT_TRUE(runner.waitFor("screen: showScoreTable")) << runner.out();
    // The save fails: a folder in the file's place.
    fs::rename(file, dir.path() / "away");
    fs::create_directory(file);
    runner.send("type ONE\nkey Enter\nwait 0.5\nkey x\nwait 1\nscores\nstate\n");
    ASSERT_TRUE(runner.waitFor("screen: runMainMenu")) << runner.out();
    EXPECT_NE(lastTable(runner.out()).find("ONE|6\n"), std::string::npos) << runner.out();
    // Mended, the file is the table from before the game.
    fs::remove(file);
    fs::rename(dir.path() / "away", file);
    runner.send(c.scoreboard + "key x\nwait 1\nscores\nstate\n");
    ASSERT_TRUE(runner.waitFor("screen: runMainMenu", 2)) << runner.out();
    EXPECT_EQ(runner.finish(), 0);
    EXPECT_EQ(runner.err(), "moldrake: scores.dat: Is a directory\n");
    EXPECT_EQ(textsOnDisk(file), c.onDisk);
    EXPECT_NE(lastTable(runner.out()).find(c.shownRow), std::string::npos) << runner.out();
  }
  ignoreBrokenPipes(false);
}

}  // namespace
