// scores.dat byte for byte, end to end through the runner: a save that changes no row writes the
// file as the game wrote it, whatever rows of the table came from the defaults.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/startup.h"
#include "support/driven_runner.h"
#include "support/score_records.h"
#include "support/sim_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The start takes the rows the file lacks from the defaults, which are written with plain
// blanks as padding; the rows it read come back with their padding as part of the text, which is
// then stored scrambled (0xA0). The save after the menu's scoreboard keeps both as they are.
TEST(ScoreFileBytes, TheScoreboardsSaveKeepsTheFileAsTheStartWroteIt) {
  struct Case {
    const char* what;
    std::string before;  // the file before the start ("" for none)
  };
  const std::vector<Case> cases = {
      {"no file: the default table", ""},
      {"a file of one row and a name",
       storedRecord("ANNA") + storedRecord("9000") + storedRecord("BO")},
  };
  ignoreBrokenPipes(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    copyDataFiles(dir.path());
    const fs::path file = dir.path() / "scores.dat";
    if (!c.before.empty()) std::ofstream(file, std::ios::binary) << c.before;
    DrivenRunner runner(dir.path(), "1");
    runner.send("wait 3\nstate\n");
    ASSERT_TRUE(runner.waitFor("screen: runMainMenu")) << runner.out();
    const std::string started = readFileBytes(file);
    if (c.before.empty()) {
      TestMachine m;
      loadDefaultScoreTable(m.game);
      EXPECT_EQ(started, storedTable(m.game.scores)) << "the fresh table, padded with 0x20";
    }
    // The scoreboard from the menu (down three entries), its key, and so its save.
    runner.send("key Down\nkey Down\nkey Down\nkey Enter\nwait 1\nkey x\nwait 1\nstate\n");
    ASSERT_TRUE(runner.waitFor("screen: runMainMenu", 2)) << runner.out();
    EXPECT_EQ(runner.finish(), 0);
    EXPECT_EQ(runner.err(), "");
    EXPECT_EQ(readFileBytes(file), started);
  }
  ignoreBrokenPipes(false);
}

}  // namespace
