// Closing the window (the runner's `close`, as SIGINT, SIGTERM and SIGHUP do on a terminal) at
// each place the program can stand: what the player sees, what stays on disk, the exit status, and
// that the program leaves at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/score_records.h"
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
      {.what = "a name typed", .script = "type ada\nclose\n", .storedName = "ADA"},
      {.what = "nothing typed", .script = "close\n", .storedName = "NO NAME"},
      {.what = "a name typed, then Backspace",
       .script = "type adam\nkey Backspace\nclose\n",
       .storedName = "ADA"},
      {.what = "at \"press any key\"",
       .script = "type ada\nkey Enter\nwait 0.5\nclose\n",
       .storedName = "ADA"},
      {.what = "Esc, then at \"press any key\"",
       .script = "type ada\nkey Esc\nwait 0.5\nclose\n",
       .storedName = "NO NAME"},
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

// The table of five low scores (5 down to 1) that the window's tape test plays against too.
const char* const kLowScores = "tests/demos/tapes/low-scores.dat";

// That table with the game's row put in as the game puts it: above every smaller score.
std::vector<std::string> lowTableWith(const std::string& name, int score) {
  std::vector<std::string> texts;
  bool placed = false;
  for (const auto& [rowName, rowScore] : std::vector<std::pair<std::string, int>>{
           {"alpha", 5}, {"bravo", 4}, {"charlie", 3}, {"delta", 2}, {"echo", 1}}) {
    if (!placed && score > rowScore) {
      texts.insert(texts.end(), {name, std::to_string(score)});
      placed = true;
    }
    texts.insert(texts.end(), {rowName, std::to_string(rowScore)});
  }
  texts.resize(10);
  return texts;
}

// The last value the runner printed for `field` ("field: value").
std::string lastField(const std::string& out, const std::string& field) {
  const std::size_t at = out.rfind("\n" + field + ": ");
  if (at == std::string::npos) return "(none)";
  const std::size_t from = at + field.size() + 3;
  return out.substr(from, out.find('\n', from) - from);
}

// The demo game's keys at seed 207 up to its eighth shape, held down to the first full row.
std::string demoGameToTheFirstFullRow() {
  std::istringstream demo(readFileBytes(sourceDir() / "tests/demos/game.sim"));
  std::string script;
  for (std::string line; std::getline(demo, line);) {
    if (line == "# landing 8: the first full row") break;
    if (line.rfind("key ;", 0) == 0) continue;  // with the sound on, its tune plays too
    script += line + "\n";
  }
  // Cut off the shape's last wait: it is held down from here.
  return script.substr(0, script.rfind("wait "));
}

// A close at any moment of a game ends it as Esc would, at once: the score as it stands enters
// the table (named "NO NAME", or with what the entry had taken), the table is saved, and the
// program leaves with the closing text and status 0.
TEST(WindowClose, DuringAGameKeepsTheScore) {
  // The level is typed in first (as 1, which it is): a text typed before the game is not its name.
  const std::string fallingShape =
      "wait 3\nkey Down\nkey Enter\nwait 0.5\ntype 1\nkey Enter\nwait 0.5\nkey Up\nkey Enter\n"
      "wait 0.5\nhold LeftShift\nwait 1.5\nrelease LeftShift\nwait 0.3\n";
  const std::string atTheEntry = fallingShape + "key Esc\nwait 2\n";
  const struct {
    const char* what;
    std::string script;  // up to the close; `state` (and `pixel`) just before it
    const char* screen;  // where the close finds the program
    const char* storedName;
    const char* shown = "";  // a `pixel` the close finds on the screen
    const char* after = kStillRunning;
  } cases[] = {
      {.what = "a shape falling",
       .script = fallingShape + "state\nclose\n",
       .screen = "shapeStart",
       .storedName = "NO NAME"},
      {.what = "a full row flashing, its tune playing",
       .script = demoGameToTheFirstFullRow() + "wait 0.51\npixel 55 175\nstate\nclose\n",
       .screen = "shapeStart",
       .storedName = "NO NAME",
       .shown = "pixel 55 175 = 66"},
      {.what = "the wipe",
       .script = fallingShape + "key Esc\nwait 0.1\nstate\nclose\n",
       .screen = "gameOverWipe",
       .storedName = "NO NAME"},
      // A key typed first is taken first: the close comes once the wipe is over (which takes no
      // keys), as the banner and the table go up.
      {.what = "the banner",
       .script = fallingShape + "key Esc\nwait 0.1\nstate\ntype x\nclose\n",
       .screen = "gameOverWipe",
       .storedName = "NO NAME",
       .shown = "",
       .after = "wait 1.5\nstats\n"},
      {.what = "the entry, nothing typed",
       .script = atTheEntry + "state\nclose\n",
       .screen = "showScoreTable",
       .storedName = "NO NAME"},
      {.what = "the entry, two letters typed",
       .script = atTheEntry + "state\ntype bo\nclose\n",
       .screen = "showScoreTable",
       .storedName = "BO"},
      {.what = "\"press any key\"",
       .script = atTheEntry + "type bo\nkey Enter\nwait 0.5\nstate\nclose\n",
       .screen = "showScoreTable",
       .storedName = "BO"},
      {.what = "\"press any key\", Enter with nothing typed",
       .script = atTheEntry + "key Enter\nwait 0.5\nstate\nclose\n",
       .screen = "showScoreTable",
       .storedName = ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    copyDataFiles(dir.path());
    fs::copy_file(sourceDir() / kLowScores, dir.path() / "scores.dat");
    const SimResult run = runSim(dir.path(), c.script + c.after, {"--seed", "207"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lastField(run.out, "screen"), c.screen);
    if (*c.shown != '\0') {
      EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
    }
    EXPECT_EQ(run.out.find("time:"), std::string::npos) << "the program ended at the close";
    EXPECT_EQ(finalTextRow(run.out, 14), "Thanks for playing MolDrake!");
    EXPECT_EQ(run.err, "");
    const int score = std::stoi(lastField(run.out, "score"));
    ASSERT_GT(score, 1) << "the game's score enters the table";
    EXPECT_EQ(storedTexts(readFileBytes(dir.path() / "scores.dat")),
              lowTableWith(c.storedName, score));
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
