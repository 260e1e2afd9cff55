// Closing the window (the runner's `close`, as SIGINT and SIGTERM do on a terminal) at each place
// the program can stand: what the player sees, what stays on disk, the exit status, and that the
// program leaves at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/sim_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Level 11 and Shift held all game: the bonus alone beats the fifth best score, and the game is
// over within 150 seconds, at the name entry of the new row.
const char* const kToTheNameEntry =
    "wait 3\n"
    "key Down\nkey Enter\nwait 0.5\ntype 11\nkey Enter\nwait 0.5\n"
    "key Up\nkey Enter\nwait 0.5\n"
    "hold LeftShift\nwait 150\nrelease LeftShift\n"
    "state\n";

// After the close: had the program waited there, this would print the virtual time.
const char* const kStillRunning = "wait 0.1\nstats\n";

// The ten records of the file as text: the scramble undone, the padding cut off.
std::vector<std::string> storedTexts(const std::string& bytes) {
  std::vector<std::string> texts;
  for (std::size_t at = 0; at + 20 <= bytes.size(); at += 20) {
    std::string text;
    for (char c : bytes.substr(at, 20)) {
      const auto u = static_cast<unsigned char>(c);
      text += static_cast<char>(u >= 128 ? u - 128 : u);
    }
    text.erase(text.find_last_not_of(' ') + 1);
    texts.push_back(text);
  }
  return texts;
}

// The final score the runner's `state` printed.
std::string finalScore(const std::string& out) {
  const std::size_t at = out.find("\nscore: ");
  if (at == std::string::npos) return "(no state)";
  return out.substr(at + 8, out.find('\n', at + 1) - at - 8);
}

struct CloseCase {
  const char* what;
  std::string script;  // from the name entry on
  const char* storedName;
};

TEST(WindowClose, DuringTheTableKeepsTheScoreAndLeavesAtOnce) {
  const CloseCase cases[] = {
      {"a name typed", "type ada\nclose\n", "ADA"},
      {"nothing typed", "close\n", "NO NAME"},
      {"a name typed, then Backspace", "type adam\nkey Backspace\nclose\n", "ADA"},
      {"at \"press any key\"", "type ada\nkey Enter\nwait 0.5\nclose\n", "ADA"},
      {"Esc, then at \"press any key\"", "type ada\nkey Esc\nwait 0.5\nclose\n", "NO NAME"},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    copyDataFiles(dir.path());
    const SimResult run =
        runSim(dir.path(), kToTheNameEntry + c.script + kStillRunning, {"--seed", "7"});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_NE(run.out.find("screen: showScoreTable"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("time:"), std::string::npos) << "the program ended at the close";
    EXPECT_EQ(finalTextRow(run.out, 14), "Thanks for playing MolDrake!");
    EXPECT_EQ(run.err, "");

    // The new row is the fifth: its name as typed (or "NO NAME") and the game's score.
    const std::vector<std::string> stored = storedTexts(readFileBytes(dir.path() / "scores.dat"));
    ASSERT_EQ(stored.size(), 10u);
    EXPECT_EQ(stored[8], c.storedName);
    EXPECT_EQ(stored[9], finalScore(run.out));
    EXPECT_EQ(stored[0], "corwin");
    EXPECT_EQ(stored[7], "200");
    EXPECT_FALSE(fs::exists(dir.path() / "scores.dat.new"));
  }
}

TEST(WindowClose, ElsewhereLeavesAtOnceWithNothingSaved) {
  const struct {
    const char* what;
    std::string script;
  } cases[] = {
      {"in the main menu", "wait 3\nclose\n"},
      {"at the set speed prompt",
       "wait 3\nkey Down\nkey Down\nkey Down\nkey Down\nkey Enter\n"
       "wait 0.5\ntype 4\nclose\n"},
      {"in a game", "wait 3\nkey Enter\nwait 5\nclose\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    copyDataFiles(dir.path());
    const SimResult started = runSim(dir.path(), "wait 3\nkey Up\nkey Enter\nwait 5\n");
    ASSERT_EQ(started.status, 0);
    const auto before = storedTexts(readFileBytes(dir.path() / "scores.dat"));
    const SimResult run = runSim(dir.path(), c.script + kStillRunning);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("time:"), std::string::npos) << "the program ended at the close";
    EXPECT_EQ(finalTextRow(run.out, 14), "Thanks for playing MolDrake!");
    EXPECT_EQ(storedTexts(readFileBytes(dir.path() / "scores.dat")), before);
  }
}

TEST(WindowClose, ExitGameFromTheMenuKeepsItsPause) {
  TempDir dir;
  copyDataFiles(dir.path());
  const SimResult run = runSim(dir.path(), "wait 3\nkey Up\nkey Enter\nwait 2\nstats\ntext\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("time: 5"), std::string::npos) << "still showing the text 2 s later";
  EXPECT_EQ(finalTextRow(run.out, 14), "Thanks for playing MolDrake!");
}

TEST(WindowClose, DuringTheClosingPauseEndsIt) {
  TempDir dir;
  copyDataFiles(dir.path());
  const SimResult run = runSim(
      dir.path(), "wait 3\nkey Up\nkey Enter\nwait 0.5\nclose\n" + std::string(kStillRunning));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.find("time:"), std::string::npos);
  EXPECT_EQ(finalTextRow(run.out, 14), "Thanks for playing MolDrake!");
}

}  // namespace
