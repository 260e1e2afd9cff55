#include "scores/score_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/startup.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// What the game stores for a text: each character shifted by the offset, plain blanks after it.
std::string storedRecord(const std::string& text) {
  std::string record;
  for (char c : text) record += static_cast<char>(static_cast<unsigned char>(c) + 128);
  record.resize(20, ' ');
  return record;
}

std::string storedTable(const HighScoreTable& table) {
  std::string bytes;
  for (const HighScoreRow& row : table.rows)
    bytes += storedRecord(row.name) + storedRecord(row.score);
  return bytes;
}

void writeBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string padded(const std::string& text) {
  return text + std::string(20 - text.size(), ' ');
}

// A machine with the default table, working in an empty folder.
struct ScoreFixture {
  TempDir dir;
  ScopedEnvironment cwd{dir.path()};
  TestMachine m;
  ScoreFixture() { loadDefaultScoreTable(m.game); }
  fs::path file() const { return dir.path() / "scores.dat"; }
};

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
  EXPECT_FALSE(fs::exists(f.file()));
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
  {
    // The new file cannot be made beside the old one: the old one stays as it was.
    ScoreFixture f;
    writeBytes(f.file(), storedRecord("KEEP"));
    fs::create_directory(f.dir.path() / "scores.dat.new");
    try {
      mergeScoreFile(f.m.game);
      ADD_FAILURE() << "the merge wrote nothing and did not fail";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "scores.dat: Is a directory");
    }
    EXPECT_EQ(readFileBytes(f.file()), storedRecord("KEEP"));
  }
}

TEST(SaveScoreFile, RewritesAllTenRecordsWithoutReadingThemAndKeepsWhatFollows) {
  ScoreFixture f;
  writeBytes(f.file(), std::string(200, 'x') + "tail");
  auto& rows = f.m.game.scores.rows;
  rows[0].name = "ABCDEFGHIJKLM";  // a typed name of 13 characters: 7 plain blanks follow
  rows[1].name = "";               // an empty name: 20 plain blanks
  rows[2].name = "A NAME LONGER THAN TWENTY";
  ASSERT_TRUE(saveScoreFile(f.m.game));
  EXPECT_EQ(rows[0].name, "ABCDEFGHIJKLM");  // the table is not read back
  const std::string bytes = readFileBytes(f.file());
  ASSERT_EQ(bytes.size(), 204u);
  EXPECT_EQ(bytes, storedTable(f.m.game.scores) + "tail");
  EXPECT_EQ(bytes.substr(13, 7), std::string(7, ' '));
  EXPECT_EQ(bytes.substr(40, 20), std::string(20, ' '));
  EXPECT_EQ(bytes.substr(80, 20), scrambleText("A NAME LONGER THAN T"));
  // Read back, each text comes back apart from the trailing blanks.
  loadDefaultScoreTable(f.m.game);
  mergeScoreFile(f.m.game);
  EXPECT_EQ(rows[0].name, padded("ABCDEFGHIJKLM"));
  EXPECT_EQ(rows[1].name, std::string(20, ' '));
  EXPECT_EQ(rows[2].name, "A NAME LONGER THAN T");
}

TEST(SaveScoreFile, AFailureLeavesTheOldFileWhole) {
  ScoreFixture f;
  const std::string old = storedTable(f.m.game.scores);
  writeBytes(f.file(), old);
  f.m.game.scores.rows[4].name = "NEW";
  fs::create_directory(f.dir.path() / "scores.dat.new");
  EXPECT_FALSE(saveScoreFile(f.m.game));
  EXPECT_EQ(readFileBytes(f.file()), old);
  EXPECT_EQ(f.m.game.scores.rows[4].name, "NEW");
  // One line says why.
  EXPECT_EQ(f.m.device.errorLines(),
            std::vector<std::string>{"moldrake: scores.dat: Is a directory"});
  fs::remove(f.dir.path() / "scores.dat.new");
  EXPECT_TRUE(saveScoreFile(f.m.game));
  EXPECT_EQ(f.m.device.errorLines().size(), 1u);
  EXPECT_EQ(readFileBytes(f.file()).substr(160, 20), storedRecord("NEW"));
}

}  // namespace
