// Whole runs of the game on the headless runner: a new best score is named, shown, saved and
// found again by the next run.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/sim_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Leaves through "exit game": up from "Play game" wraps to it.
const char* const kExitThroughTheMenu = "key Up\nkey Enter\nwait 10\n";

TEST(EndToEndScores, ANewBestScoreIsNamedSavedAndFoundByTheNextRun) {
  TempDir dir;
  copyDataFiles(dir.path());
  ASSERT_FALSE(fs::exists(dir.path() / "scores.dat"));

  // Level 11 and Shift held all game: the bonus alone beats the fifth best score.
  const std::string firstRun = std::string(
                                   "wait 3\n"
                                   "key Down\nkey Enter\nwait 0.5\ntype 11\nkey Enter\nwait 0.5\n"
                                   "key Up\nkey Enter\nwait 0.5\n"
                                   "hold LeftShift\nwait 150\nrelease LeftShift\n"
                                   "state\n"
                                   "type ada\nkey Enter\nwait 0.5\n"
                                   "key x\nwait 0.5\n"
                                   "scores\n") +
                               kExitThroughTheMenu;
  const SimResult first = runSim(dir.path(), firstRun, {"--seed", "7"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("screen: showScoreTable"), std::string::npos) << first.out;
  const std::size_t named = first.out.find("ADA|");
  ASSERT_NE(named, std::string::npos) << first.out;
  EXPECT_EQ(finalTextRow(first.out, 14), "Thanks for playing MolDrake!");
  EXPECT_EQ(fs::file_size(dir.path() / "scores.dat"), 200u);

  // The score the table shows for the name, as the first run printed it.
  const std::size_t lineEnd = first.out.find('\n', named);
  const std::string score = first.out.substr(named + 4, lineEnd - named - 4);
  ASSERT_FALSE(score.empty());

  const SimResult second =
      runSim(dir.path(), std::string("wait 3\nscores\n") + kExitThroughTheMenu);
  ASSERT_EQ(second.status, 0) << second.err;
  // Read back from the file, name and score are 20 characters, padded with blanks.
  const std::string stored =
      "ADA" + std::string(17, ' ') + "|" + score + std::string(20 - score.size(), ' ');
  EXPECT_NE(second.out.find(stored), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("1: corwin"), std::string::npos) << second.out;
  EXPECT_EQ(finalTextRow(second.out, 14), "Thanks for playing MolDrake!");
}

TEST(EndToEndScores, AScoreFileThatCannotBeWrittenStopsTheStartWithItsReason) {
  TempDir dir;
  copyDataFiles(dir.path());
  fs::create_directory(dir.path() / "scores.dat");
  const SimResult run = runSim(dir.path(), "wait 10\n");
  EXPECT_NE(run.err.find("Unknown program error code encountered."), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("scores.dat: Is a directory"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("Thanks for playing"), std::string::npos);
}

}  // namespace
