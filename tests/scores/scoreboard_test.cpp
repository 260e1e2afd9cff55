#include "scores/scoreboard.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <gtest/gtest.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "menu/menu_test_support.h"
#include "scores/score_file.h"
#include "shell/startup.h"
#include "support/score_records.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

struct Row {
  std::string name;
  std::string score;
};

void setTable(Game& game, const std::vector<Row>& rows) {
  for (std::size_t i = 0; i < 5; ++i) game.scores.rows[i] = {rows[i].name, rows[i].score};
}

std::vector<std::string> scoresOf(const Game& game) {
  std::vector<std::string> out;
  for (const HighScoreRow& row : game.scores.rows) out.push_back(row.score);
  return out;
}

TEST(InsertNewScore, RisesPastSmallerScoresAndStaysBelowEqualOnes) {
  struct Case {
    int score;
    int rank;
    std::vector<std::string> scores;
  };
  const std::vector<Case> cases = {
      {.score = 101,
       .rank = 5,
       .scores = {"500", "400", "300", "200", "101"}},  // one point more than row 5 replaces it
      {.score = 400,
       .rank = 3,
       .scores = {"500", "400", "400", "300", "200"}},  // equal to row 2: below the older entry
      {.score = 401, .rank = 2, .scores = {"500", "401", "400", "300", "200"}},
      {.score = 501, .rank = 1, .scores = {"501", "500", "400", "300", "200"}},
      {.score = 250, .rank = 4, .scores = {"500", "400", "300", "250", "200"}},
  };
  for (const Case& c : cases) {
    TestMachine m;
    loadDefaultScoreTable(m.game);
    m.game.state.score = c.score;
    insertNewScore(m.game);
    EXPECT_EQ(m.game.scores.newRank, c.rank) << c.score;
    EXPECT_EQ(scoresOf(m.game), c.scores) << c.score;
    EXPECT_EQ(m.game.scores.rows[static_cast<std::size_t>(c.rank - 1)].name, "      ");
  }
}

TEST(InsertNewScore, ComparesNumbersNotTextsAndKeepsNamesWithTheirScores) {
  TestMachine m;
  setTable(m.game,
           {{"A", "1000                "}, {"B", "900 "}, {"C", "80"}, {"D", "7"}, {"E", "0"}});
  m.game.state.score = 95;  // as a text, "95" would sort above "900" and "1000"
  insertNewScore(m.game);
  EXPECT_EQ(m.game.scores.newRank, 3);
  EXPECT_EQ(scoresOf(m.game),
            (std::vector<std::string>{"1000                ", "900 ", "95", "80", "7"}));
  EXPECT_EQ(m.game.scores.rows[3].name, "C");
  EXPECT_EQ(m.game.scores.rows[4].name, "D");
}

TEST(InsertNewScore, TheNewRankFollowsTheNewRowInAHandEditedTable) {
  TestMachine m;
  // Out of order: the full pass also swaps rows 3 and 4, which must not carry the name entry.
  setTable(m.game, {{"A", "100"}, {"B", "200"}, {"C", "300"}, {"D", "400"}, {"E", "50"}});
  m.game.state.score = 60;
  insertNewScore(m.game);
  const int rank = m.game.scores.newRank;
  ASSERT_GE(rank, 1);
  EXPECT_EQ(m.game.scores.rows[static_cast<std::size_t>(rank - 1)].score, "60");
  EXPECT_EQ(m.game.scores.rows[static_cast<std::size_t>(rank - 1)].name, "      ");
}

// The table screen and the banner, in an empty working folder.
struct BoardFixture {
  TempDir dir;
  ScopedEnvironment cwd{dir.path()};
  TestMachine m;
  BoardFixture() {
    loadDefaultScoreTable(m.game);
    useLineFont(m.game);
  }
  fs::path file() const { return dir.path() / "scores.dat"; }
};

TEST(ShowGameOver, AScoreThatDoesNotBeatRowFiveGoesStraightToTheMenu) {
  for (int score : {0, 100}) {
    BoardFixture f;
    f.m.game.state.score = score;
    f.m.game.state.lastScore = 33;
    f.m.game.scores.newRank = 4;
    EXPECT_EQ(showGameOver(f.m.game), ScreenId::DrawMainMenu);
    EXPECT_EQ(f.m.game.scores.newRank, 0);
    EXPECT_EQ(f.m.game.state.score, score);
    EXPECT_EQ(f.m.game.state.lastScore, 33);
    EXPECT_EQ(f.m.game.scores.rows[4].score, "100");
    // The banner: its outline and letters over the panel colour; the merge made the file.
    EXPECT_EQ(f.m.screen.readPixel(70, 8), colour::kBanner);
    EXPECT_EQ(f.m.screen.readPixel(147, 18), colour::kBanner);
    EXPECT_EQ(f.m.screen.readPixel(71, 9), colour::kPanel);
    EXPECT_EQ(f.m.screen.readPixel(74, 10), colour::kBanner);  // "G", after the two blanks
    EXPECT_EQ(f.m.screen.readPixel(73, 10), colour::kPanel);
    EXPECT_EQ(fs::file_size(f.file()), 200u);
  }
}

TEST(ShowGameOver, TheScoreIsComparedWithTheTableFromTheFile) {
  BoardFixture f;
  // The file's row 5 holds 2000, so 1500 does not enter although it beats the defaults.
  std::ofstream(f.file(), std::ios::binary)
      << storedTable({{"P", "6000"}, {"P", "5000"}, {"P", "4000"}, {"P", "3000"}, {"P", "2000"}});
  f.m.game.state.score = 1500;
  EXPECT_EQ(showGameOver(f.m.game), ScreenId::DrawMainMenu);
  f.m.game.state.score = 2001;
  EXPECT_EQ(showGameOver(f.m.game), ScreenId::ShowScoreTable);
  EXPECT_EQ(f.m.game.scores.newRank, 5);
  EXPECT_EQ(f.m.game.scores.rows[4].score, "2001");
}

// A table whose scores are all 0 (an edited file): a score of 0 does not beat row five, after a
// game or from the menu.
TEST(ShowGameOver, AScoreOfZeroNeverEntersATableOfZeros) {
  BoardFixture f;
  std::ofstream(f.file(), std::ios::binary) << storedTable(std::vector<StoredRow>(5, {"P", "0"}));
  f.m.game.state.score = 0;
  EXPECT_EQ(showGameOver(f.m.game), ScreenId::DrawMainMenu);
  EXPECT_EQ(f.m.game.scores.newRank, 0);
  EXPECT_EQ(showScoreboard(f.m.game), ScreenId::ShowScoreTable);
  EXPECT_EQ(f.m.game.scores.newRank, 0);
  for (const HighScoreRow& row : f.m.game.scores.rows) EXPECT_EQ(row.name.substr(0, 1), "P");
}

TEST(ShowGameOver, AMergeFailureIsAnError) {
  BoardFixture f;
  fs::create_directory(f.file());
  EXPECT_THROW(showGameOver(f.m.game), std::runtime_error);
}

TEST(ShowScoreTable, TheNameEntryRunsAtTheNewRowInItsColour) {
  struct Case {
    int score, rank, y, colour;
  };
  for (const Case& c : {Case{.score = 501, .rank = 1, .y = 50, .colour = 30},
                        Case{.score = 400, .rank = 3, .y = 98, .colour = 26},
                        Case{.score = 101, .rank = 5, .y = 146, .colour = 22}}) {
    BoardFixture f;
    f.m.game.state.score = c.score;
    ASSERT_EQ(showScoreboard(f.m.game), ScreenId::ShowScoreTable);
    ASSERT_EQ(f.m.game.scores.newRank, c.rank);
    KeyScript script;
    script.type({"j", "o"})
        .then([&] {
          EXPECT_EQ(f.m.screen.readPixel(56, c.y), c.colour) << c.rank;
          EXPECT_EQ(f.m.screen.readPixel(71, c.y), c.colour) << c.rank;
          // The title and the other rows are drawn, the footer not yet.
          EXPECT_EQ(f.m.screen.readPixel(63, 29), colour::kPanel);
          EXPECT_NE(f.m.screen.readPixel(57, 173), colour::kPanel);
        })
        .type(kEnterKey)
        .then([&] {
          EXPECT_EQ(f.m.screen.readPixel(57, 173), colour::kPanel);  // the footer
          EXPECT_EQ(f.m.screen.readPixel(60, 174), colour::kTableFooter);
        })
        .type("x");
    script.start(f.m.device);
    EXPECT_EQ(showScoreTable(f.m.game), ScreenId::DrawMainMenu);
    EXPECT_EQ(f.m.game.scores.rows[static_cast<std::size_t>(c.rank - 1)].name, "JO");
    EXPECT_EQ(f.m.game.state.lastScore, c.score);
    EXPECT_EQ(f.m.game.state.score, 0);
    EXPECT_TRUE(allOfColour(f.m.screen, place::kTableArea, 0));
    // Saved: the file holds the new row.
    loadDefaultScoreTable(f.m.game);
    mergeScoreFile(f.m.game);
    EXPECT_EQ(f.m.game.scores.rows[static_cast<std::size_t>(c.rank - 1)].name,
              std::string("JO") + std::string(18, ' '));
  }
}

// A new best's name takes 13 characters; the 15 keys a full buffer held when the entry began are
// all dropped, not typed into it.
TEST(ShowScoreTable, ANameTakesThirteenCharactersAndNoKeyTypedBeforeTheEntry) {
  BoardFixture f;
  f.m.game.state.score = 9999;
  ASSERT_EQ(showScoreboard(f.m.game), ScreenId::ShowScoreTable);
  for (int i = 0; i < 15; ++i) f.m.device.pushKey("q");
  KeyScript()
      .type({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", kEnterKey, "x"})
      .start(f.m.device);
  EXPECT_EQ(showScoreTable(f.m.game), ScreenId::DrawMainMenu);
  EXPECT_EQ(f.m.game.scores.rows[0].name, "ABCDEFGHIJKLM");
}

TEST(ShowScoreTable, EscInTheNameEntryStoresNoName) {
  BoardFixture f;
  f.m.game.state.score = 9999;
  showScoreboard(f.m.game);
  KeyScript().type({"a", "b", kEscKey, "x"}).start(f.m.device);
  EXPECT_EQ(showScoreTable(f.m.game), ScreenId::DrawMainMenu);
  EXPECT_EQ(f.m.game.scores.rows[0].name, "NO NAME");
}

TEST(ShowScoreTable, FromTheMenuShowsTheTableUnchangedAndSavesIt) {
  BoardFixture f;
  f.m.game.state.score = 100;  // a last game that did not enter the table
  ASSERT_EQ(showScoreboard(f.m.game), ScreenId::ShowScoreTable);
  EXPECT_EQ(f.m.game.scores.newRank, 0);
  // Keys waiting when the footer is drawn are dropped; only a later one ends the table.
  for (const char* key : {"a", "b", "\r", "\x1b"}) f.m.device.pushKey(key);
  bool footerShown = false;
  KeyScript script;
  script.then([&] {
    footerShown = f.m.screen.readPixel(57, 173) == colour::kPanel;
    // The rows in their colours: row 1's score at (56, 58) in 30, row 5's name at y 146 in 22.
    EXPECT_EQ(f.m.screen.readPixel(56, 58), 30);
    EXPECT_EQ(f.m.screen.readPixel(56, 146), 22);
    EXPECT_EQ(f.m.screen.readPixel(56, 154), 22);
  });
  script.type("x").start(f.m.device);
  EXPECT_EQ(showScoreTable(f.m.game), ScreenId::DrawMainMenu);
  EXPECT_TRUE(footerShown);
  EXPECT_EQ(f.m.game.scores.rows[0].name, "corwin");
  EXPECT_EQ(fs::file_size(f.file()), 200u);
  EXPECT_EQ(f.m.game.state.lastScore, 100);
  EXPECT_EQ(f.m.game.state.score, 0);
}

TEST(ShowScoreTable, AFailedSaveGoesToTheMenuKeepingTheScoreAndTheOldFile) {
#ifdef _WIN32
  GTEST_SKIP() << "fails the write by a limit on the size of files, which Windows has not";
#else
  BoardFixture f;
  mergeScoreFile(f.m.game);
  const std::string old = readFileBytes(f.file());
  f.m.game.state.score = 700;
  f.m.game.state.lastScore = 12;
  showScoreboard(f.m.game);
  KeyScript().type({"z", kEnterKey, "x"}).start(f.m.device);
  {
    // No byte of a file may be written, as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit none = saved;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
    EXPECT_EQ(showScoreTable(f.m.game), ScreenId::DrawMainMenu);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
  }
  EXPECT_EQ(f.m.device.errorLines(),
            std::vector<std::string>{"moldrake: scores.dat: File too large"});
  EXPECT_EQ(readFileBytes(f.file()), old);
  EXPECT_EQ(f.m.game.state.score, 700);
  EXPECT_EQ(f.m.game.state.lastScore, 12);
  EXPECT_EQ(f.m.game.scores.rows[0].name, "Z");
  EXPECT_EQ(f.m.game.scores.rows[0].score, "700");
  // The score is still set: the scoreboard from the menu inserts it again and asks again, in
  // place of the row that waits for the file, so the game keeps one row.
  EXPECT_EQ(showScoreboard(f.m.game), ScreenId::ShowScoreTable);
  EXPECT_EQ(f.m.game.scores.newRank, 1);
  EXPECT_EQ(scoresOf(f.m.game), (std::vector<std::string>{"700", "500", "400", "300", "200"}));
  KeyScript().type({"y", kEnterKey, "x"}).start(f.m.device);
  EXPECT_EQ(showScoreTable(f.m.game), ScreenId::DrawMainMenu);
  const std::vector<std::string> texts = storedTexts(readFileBytes(f.file()));
  EXPECT_EQ(texts, (std::vector<std::string>{"Y", "700", "corwin", "500", "lindqvar", "400",
                                             "mira holtzen", "300", "ivo", "200"}));
#endif
}

}  // namespace
