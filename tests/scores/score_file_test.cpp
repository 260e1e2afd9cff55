#include "scores/score_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/game.h"
#include "scores/scoreboard.h"
#include "shell/startup.h"
#include "support/score_file_folder.h"
#include "support/score_records.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using scorefolder::writeBytes;

std::string padded(const std::string& text) {
  return text + std::string(20 - text.size(), ' ');
}

// A machine with the default table, working in an empty folder.
using ScoreFixture = scorefolder::Folder;

TEST(Scramble, ShiftsEveryStoredCharacterAndComesBack) {
  static_assert(kScrambleOffset >= 32 && 'z' + kScrambleOffset <= 255);
  const std::string plain = "ABCXYZ abcxyz 0123456789";
  const std::string scrambled = scrambleText(plain);
  ASSERT_EQ(scrambled.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(static_cast<unsigned char>(scrambled[i]),
              static_cast<unsigned char>(plain[i]) + kScrambleOffset);
  }
  EXPECT_EQ(unscrambleText(scrambled), plain);
  // A plain padding blank passes the reading rule unchanged.
  EXPECT_EQ(unscrambleText("    "), "    ");
}

TEST(Scramble, LeavesCodesThatWouldLeaveTheByteAlone) {
  const std::string high = "\x80\xfe\xff";  // would pass 255
  EXPECT_EQ(scrambleText(high), high);
  const std::string low = std::string("\0\x01\x7f\x80", 4);  // would fall below 1
  EXPECT_EQ(unscrambleText(low), low);
  EXPECT_EQ(unscrambleText("\x81\xff"), "\x01\x7f");
}

TEST(MergeScoreFile, CreatesAMissingFileFromTheTable) {
  ScoreFixture f;
  const HighScoreTable before = f.m.game.scores;
  mergeScoreFile(f.m.game);
  const std::string bytes = readFileBytes(f.file());
  EXPECT_EQ(bytes.size(), 200u);
  EXPECT_EQ(bytes, storedTable(before));
  EXPECT_EQ(f.m.game.scores.rows[0].name, "corwin");  // nothing read back into the table
  EXPECT_FALSE(fs::exists(f.dir.path() / "scores.dat.new"));
}

TEST(MergeScoreFile, TakesWhatAShortFileHasAndFillsInTheRest) {
  ScoreFixture f;
  // 60 bytes: row 1's name and score, row 2's name.
  writeBytes(f.file(), storedRecord("ANNA") + storedRecord("9000") + storedRecord("BO"));
  mergeScoreFile(f.m.game);
  const auto& rows = f.m.game.scores.rows;
  EXPECT_EQ(rows[0].name, padded("ANNA"));  // read back with its blanks, not trimmed
  EXPECT_EQ(rows[0].score, padded("9000"));
  EXPECT_EQ(rows[1].name, padded("BO"));
  EXPECT_EQ(rows[1].score, "400");  // the file lacked it: the table's is kept
  EXPECT_EQ(rows[2].name, "mira holtzen");
  const std::string bytes = readFileBytes(f.file());
  ASSERT_EQ(bytes.size(), 200u);
  // Written back as read: the blanks read back are now part of the texts.
  EXPECT_EQ(bytes.substr(0, 60), storedRecord(padded("ANNA")) + storedRecord(padded("9000")) +
                                     storedRecord(padded("BO")));
  EXPECT_EQ(bytes.substr(60, 20), storedRecord("400"));
  EXPECT_EQ(bytes.substr(160, 40), storedRecord("pascoe") + storedRecord("100"));
}

TEST(MergeScoreFile, ARecordStartingWithZeroIsEmpty) {
  ScoreFixture f;
  std::string bytes = storedTable(f.m.game.scores);
  bytes.replace(40, 20, std::string("\0JUNKJUNKJUNKJUNKJUN", 20));  // row 2's name
  writeBytes(f.file(), bytes);
  mergeScoreFile(f.m.game);
  EXPECT_EQ(f.m.game.scores.rows[1].name, "lindqvar");
  EXPECT_EQ(readFileBytes(f.file()).substr(40, 20), storedRecord("lindqvar"));
}

TEST(MergeScoreFile, ReadsAndWritesBackBlanksAndOddBytes) {
  ScoreFixture f;
  std::string bytes = storedTable(f.m.game.scores);
  // An empty name (20 plain blanks) is not an empty record; a hand-edited byte above the offset
  // comes back shifted, one at or below it unchanged.
  bytes.replace(0, 20, std::string(20, ' '));
  bytes.replace(20, 20, "\xb7\x10" + std::string(18, ' '));
  writeBytes(f.file(), bytes);
  mergeScoreFile(f.m.game);
  EXPECT_EQ(f.m.game.scores.rows[0].name, std::string(20, ' '));
  EXPECT_EQ(f.m.game.scores.rows[0].score, "7\x10" + std::string(18, ' '));
  // The blanks read back are now part of the text, stored scrambled; both forms read alike.
  const std::string again = readFileBytes(f.file());
  EXPECT_EQ(again.substr(0, 20), std::string(20, '\xa0'));
  mergeScoreFile(f.m.game);
  EXPECT_EQ(f.m.game.scores.rows[0].name, std::string(20, ' '));
}

TEST(MergeScoreFile, FindsTheFileWhateverTheCaseOfItsName) {
  ScoreFixture f;
  writeBytes(f.dir.path() / "SCORES.DAT", storedRecord("UPPER"));
  mergeScoreFile(f.m.game);
  EXPECT_EQ(f.m.game.scores.rows[0].name, padded("UPPER"));
  // The entry keeps its spelling, even where the folder ignores case.
  std::vector<std::string> tables;
  for (const auto& e : fs::directory_iterator(f.dir.path())) {
    if (e.path().extension() != ".lock") tables.push_back(e.path().filename().string());
  }
  EXPECT_EQ(tables, std::vector<std::string>{"SCORES.DAT"}) << "no scores.dat beside it";
  EXPECT_EQ(fs::file_size(f.dir.path() / "SCORES.DAT"), 200u);
}

TEST(MergeScoreFile, AFailureNamesTheFileAndTheReasonAndKeepsTheOldFile) {
  {
    ScoreFixture f;
    fs::create_directory(f.file());
    try {
      mergeScoreFile(f.m.game);
      ADD_FAILURE() << "a directory named scores.dat was merged";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "scores.dat: Is a directory");
    }
  }
}

// A game that has just entered `score` under `name`, as the name entry leaves it.
void enterNewRow(Game& game, int score, const std::string& name) {
  game.state.score = score;
  insertNewScore(game);
  game.scores.rows[static_cast<std::size_t>(game.scores.newRank - 1)].name = name;
}

TEST(SaveScoreFile, WritesTheNewRowAmongTheRecordsAndKeepsWhatFollows) {
  ScoreFixture f;
  writeBytes(f.file(), storedTable(f.m.game.scores) + "tail");
  mergeScoreFile(f.m.game);
  enterNewRow(f.m.game, 450, "ABCDEFGHIJKLM");  // a typed name of 13 characters
  ASSERT_TRUE(saveScoreFile(f.m.game));
  const auto& rows = f.m.game.scores.rows;
  EXPECT_EQ(rows[1].name, "ABCDEFGHIJKLM");
  EXPECT_EQ(rows[4].name, padded("ivo")) << "pascoe has left the table";
  const std::string bytes = readFileBytes(f.file());
  ASSERT_EQ(bytes.size(), 204u);
  EXPECT_EQ(bytes, storedTable(f.m.game.scores) + "tail");
  EXPECT_EQ(bytes.substr(40, 20), storedRecord("ABCDEFGHIJKLM")) << "7 plain blanks follow";
  // A name longer than a record is cut; read back, a text comes back with its trailing blanks.
  enterNewRow(f.m.game, 9000, "A NAME LONGER THAN TWENTY");
  ASSERT_TRUE(saveScoreFile(f.m.game));
  EXPECT_EQ(readFileBytes(f.file()).substr(0, 20), storedRecord("A NAME LONGER THAN T"));
  loadDefaultScoreTable(f.m.game);
  mergeScoreFile(f.m.game);
  EXPECT_EQ(rows[0].name, "A NAME LONGER THAN T");
  EXPECT_EQ(rows[2].name, padded("ABCDEFGHIJKLM"));
}

// Two copies of the game on one file, each entering a name while the other plays on: whichever
// saves last, the table keeps both new rows, ranked as the name entry ranks them (of equal scores
// the one saved first stays above).
TEST(SaveScoreFile, TwoCopiesSharingTheFileKeepEachOthersRows) {
  struct Case {
    const char* what;
    int scoreA, scoreB;
    std::vector<std::string> namesAfter;  // rows 1 to 5 once both have saved, B first
  };
  const std::vector<Case> cases = {
      {.what = "A above B",
       .scoreA = 700,
       .scoreB = 600,
       .namesAfter = {"A", "B", "corwin", "lindqvar", "mira holtzen"}},
      {.what = "B above A",
       .scoreA = 250,
       .scoreB = 350,
       .namesAfter = {"corwin", "lindqvar", "B", "mira holtzen", "A"}},
      {.what = "equal: B saved first",
       .scoreA = 450,
       .scoreB = 450,
       .namesAfter = {"corwin", "B", "A", "lindqvar", "mira holtzen"}},
      {.what = "A no longer enters",
       .scoreA = 150,
       .scoreB = 600,
       .namesAfter = {"B", "corwin", "lindqvar", "mira holtzen", "ivo"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScoreFixture f;
    TestMachine other;
    loadDefaultScoreTable(other.game);
    Game& a = f.m.game;
    Game& b = other.game;
    mergeScoreFile(a);  // both game-over banners, then both name entries
    mergeScoreFile(b);
    enterNewRow(a, c.scoreA, "A");
    enterNewRow(b, c.scoreB, "B");
    ASSERT_TRUE(saveScoreFile(b));
    ASSERT_TRUE(saveScoreFile(a));
    const auto namesOf = [](const Game& game) {
      std::vector<std::string> names;
      for (const HighScoreRow& row : game.scores.rows)
        names.push_back(row.name.substr(0, row.name.find_last_not_of(' ') + 1));
      return names;
    };
    EXPECT_EQ(namesOf(a), c.namesAfter) << "the table in memory is the one saved";
    loadDefaultScoreTable(b);
    mergeScoreFile(b);
    EXPECT_EQ(namesOf(b), c.namesAfter) << "and the file's";
  }
}

TEST(SaveScoreFile, AFailureLeavesTheOldFileAndTheTable) {
  ScoreFixture f;
  const std::string old = storedTable(f.m.game.scores);
  writeBytes(f.file(), old);
  mergeScoreFile(f.m.game);
  enterNewRow(f.m.game, 1000, "NEW");
  const HighScoreTable before = f.m.game.scores;
  fs::rename(f.file(), f.dir.path() / "away");
  fs::create_directory(f.file());
  EXPECT_FALSE(saveScoreFile(f.m.game));
  EXPECT_EQ(f.m.game.scores.rows[0].name, "NEW");
  EXPECT_EQ(f.m.game.scores.newRank, before.newRank) << "the table in memory is as it was";
  // One line says why.
  EXPECT_EQ(f.m.device.errorLines(),
            std::vector<std::string>{"moldrake: scores.dat: Is a directory"});
  fs::remove(f.file());
  fs::rename(f.dir.path() / "away", f.file());
  EXPECT_TRUE(saveScoreFile(f.m.game));
  EXPECT_EQ(f.m.device.errorLines().size(), 1u);
  EXPECT_EQ(readFileBytes(f.file()).substr(0, 20), storedRecord("NEW"));
  EXPECT_EQ(readFileBytes(f.file()).substr(180, 20), storedRecord(padded("200")));
}

}  // namespace

namespace {

std::vector<std::string> namesOf(const Game& game) {
  std::vector<std::string> names;
  for (const HighScoreRow& row : game.scores.rows)
    names.push_back(row.name.substr(0, row.name.find_last_not_of(' ') + 1));
  return names;
}

// Between the banner's merge and the save the file may be cut short or changed (by hand, by
// another copy of the game): the new row goes in once among what the file holds at the save,
// and newRank names that row, or none when it no longer enters.
TEST(SaveScoreFile, TheNewRowGoesInOnceAmongWhatTheFileHoldsAtTheSave) {
  const std::vector<std::string> defaultsWithNew = {"corwin", "NEW", "lindqvar", "mira holtzen",
                                                    "ivo"};
  struct Case {
    const char* what;
    std::function<std::string(const std::string& banner)> change;
    std::vector<std::string> names;
    int rank;
  };
  const std::vector<Case> cases = {
      {.what = "cut to nothing",
       .change = [](const std::string&) { return std::string(); },
       .names = defaultsWithNew,
       .rank = 2},
      {.what = "cut after row 3",
       .change = [](const std::string& banner) { return banner.substr(0, 120); },
       .names = defaultsWithNew,
       .rank = 2},
      {.what = "another player's equal score saved meanwhile",
       .change =
           [](const std::string&) {
             return storedTable({{"corwin", "500"},
                                 {"OTHER", "450"},
                                 {"lindqvar", "400"},
                                 {"mira holtzen", "300"},
                                 {"ivo", "200"}});
           },
       .names = {"corwin", "OTHER", "NEW", "lindqvar", "mira holtzen"},
       .rank = 3},
      {.what = "a table of better scores",
       .change =
           [](const std::string&) {
             return storedTable(std::vector<StoredRow>(5, {"P", "900"}));
           },
       .names = std::vector<std::string>(5, "P"),
       .rank = 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScoreFixture f;
    mergeScoreFile(f.m.game);
    enterNewRow(f.m.game, 450, "NEW");
    writeBytes(f.file(), c.change(readFileBytes(f.file())));
    ASSERT_TRUE(saveScoreFile(f.m.game));
    EXPECT_EQ(namesOf(f.m.game), c.names);
    EXPECT_EQ(f.m.game.scores.newRank, c.rank);
    loadDefaultScoreTable(f.m.game);
    mergeScoreFile(f.m.game);
    EXPECT_EQ(namesOf(f.m.game), c.names) << "the file's";
  }
}

// A row whose save failed stays in the table and waits for the file: the next read-and-write
// that succeeds puts it in among the file's rows, whichever it is.
TEST(SaveScoreFile, ARowWhoseSaveFailedGoesInAtTheNextReadAndWrite) {
  struct Case {
    const char* what;
    std::function<void(Game&)> next;
  };
  const std::vector<Case> cases = {
      {"the menu's scoreboard, the score no longer beating row 5",
       [](Game& game) {
         EXPECT_EQ(showScoreboard(game), ScreenId::ShowScoreTable);
         EXPECT_EQ(game.scores.newRank, 0) << "no name entry";
         EXPECT_TRUE(saveScoreFile(game));
       }},
      {"the next game's banner",
       [](Game& game) {
         game.state.score = 0;
         EXPECT_EQ(showGameOver(game), ScreenId::DrawMainMenu);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScoreFixture f;
    writeBytes(
        f.file(),
        storedTable({{"A", "9000"}, {"B", "8000"}, {"C", "7000"}, {"D", "6000"}, {"echo", "5"}}));
    mergeScoreFile(f.m.game);
    enterNewRow(f.m.game, 6, "ONE");
    ASSERT_EQ(f.m.game.scores.newRank, 5);
    fs::rename(f.file(), f.dir.path() / "away");
    fs::create_directory(f.file());
    EXPECT_FALSE(saveScoreFile(f.m.game));
    fs::remove(f.file());
    fs::rename(f.dir.path() / "away", f.file());
    c.next(f.m.game);
    const std::vector<std::string> texts = storedTexts(readFileBytes(f.file()));
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts[8], "ONE");
    EXPECT_EQ(texts[9], "6");
    EXPECT_EQ(namesOf(f.m.game)[4], "ONE");
    EXPECT_EQ(f.m.game.scores.unsavedRank, 0) << "saved, it waits no more";
  }
}

}  // namespace
