// The score file's contents and neighbours, on every system: a file the game may not change, a
// directory in its place, a file longer or shorter than the table or filled with noise, a new
// file of the player's own under the name the game once wrote through, a second name for the
// file. (The faults that rest on POSIX, the modes of folders, FIFOs, full disks, links and
// owners, are in score_file_faults_test.cpp.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "machine/control_flow.h"
#include "scores/score_file.h"
#include "scores/scoreboard.h"
#include "shell/startup.h"
#include "support/score_file_folder.h"
#include "support/score_records.h"
#include "support/sim_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using namespace scorefolder;

TEST(ScoreFileFaults, AReadOnlyFileIsNeitherMergedNorSaved) {
  Folder f;
  writeBytes(f.file(), storedSample());
  Lock lock(f.file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (!lock.locked()) GTEST_SKIP() << "root, and no immutable flag on this file system";
  expectRefused(f, lock.reason(), storedSample());
}

TEST(ScoreFileFaults, ADirectoryNamedScoresDatIsRefusedAndLeftAlone) {
  Folder f;
  fs::create_directory(f.file());
  writeBytes(f.file() / "inside", "kept");
  expectRefused(f, "Is a directory", "");
  EXPECT_EQ(readFileBytes(f.file() / "inside"), "kept");
}

// A longer file keeps its tail: the table only rewrites its first 200 bytes.
TEST(ScoreFileFaults, BytesAfterTheTenRecordsAreKept) {
  for (const std::size_t size : {201u, 228u, 200u + 3 * 65536 + 7}) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    Folder f;
    const std::string tail = noise(size - 200, 5);
    writeBytes(f.file(), storedSample() + tail);
    mergeScoreFile(f.m.game);
    EXPECT_EQ(f.m.game.scores.rows[0].name, "ANNA" + std::string(16, ' '));
    std::string bytes = readFileBytes(f.file());
    ASSERT_EQ(bytes.size(), size);
    EXPECT_EQ(bytes.substr(200), tail);
    enterNewRow(f.m.game, "NEW");
    ASSERT_TRUE(saveScoreFile(f.m.game));
    bytes = readFileBytes(f.file());
    ASSERT_EQ(bytes.size(), size);
    EXPECT_EQ(bytes.substr(0, 20), storedRecord("NEW"));
    EXPECT_EQ(bytes.substr(200), tail);
  }
}

TEST(ScoreFileFaults, AFileCutShortKeepsWhatItHoldsAndGrowsTo200Bytes) {
  const std::string whole = storedSample();
  // Cut inside the first record, at a record's end, one byte into the next, and one short.
  for (const std::size_t size : {0u, 1u, 19u, 20u, 21u, 100u, 199u}) {
    SCOPED_TRACE("cut to " + std::to_string(size) + " bytes");
    Folder f;
    writeBytes(f.file(), whole.substr(0, size));
    const HighScoreTable before = f.m.game.scores;
    mergeScoreFile(f.m.game);
    const auto& rows = f.m.game.scores.rows;
    for (std::size_t k = 0; k < 10; ++k) {
      const std::string& got = k % 2 == 0 ? rows[k / 2].name : rows[k / 2].score;
      const std::string& kept = k % 2 == 0 ? before.rows[k / 2].name : before.rows[k / 2].score;
      if (20 * k >= size) {
        EXPECT_EQ(got, kept) << "record " << k + 1 << " lies past the end";
      } else {
        // The part past the end reads as zero bytes, which the reading rule leaves as they are.
        std::string expected =
            readStored(whole.substr(20 * k, std::min<std::size_t>(20, size - 20 * k)));
        expected.resize(20, '\0');
        EXPECT_EQ(got, expected) << "record " << k + 1;
      }
    }
    EXPECT_EQ(fs::file_size(f.file()), 200u);
  }
}

TEST(ScoreFileFaults, NoiseIsTakenAsTextAndTheBoardStillDrawsIt) {
  for (const std::size_t size : {200u, 1000u}) {
    SCOPED_TRACE(std::to_string(size) + " random bytes");
    Folder f;
    copyDataFiles(f.dir.path());
    loadFont(f.m.game.screen, f.m.game.font);
    std::string bytes = noise(size, static_cast<unsigned>(size));
    bytes[0] = '\x90';  // row 1's name is taken for sure
    writeBytes(f.file(), bytes);
    mergeScoreFile(f.m.game);
    EXPECT_EQ(f.m.game.scores.rows[0].name, readStored(bytes.substr(0, 20)));
    EXPECT_EQ(fs::file_size(f.file()), size);
    // The board draws the odd texts, waits for its key and saves them: no error on the way.
    f.m.device.setWakeup(f.m.device.now() + 2000000, [&] { f.m.device.pushKey(" "); });
    EXPECT_EQ(showScoreTable(f.m.game), ScreenId::DrawMainMenu);
    EXPECT_EQ(fs::file_size(f.file()), size);
    EXPECT_EQ(readFileBytes(f.file()).substr(200), bytes.substr(200));
  }
}

// A file or link the player keeps under the name the game once wrote through is never touched.
TEST(ScoreFileFaults, AScoresDatNewOfThePlayersOwnIsLeftAlone) {
  TempDir dir;
  ScopedEnvironment cwd(dir.path());
  std::ofstream(dir.path() / "victim.txt") << "keep me";
  std::ofstream(dir.path() / "scores.dat.new") << "mine";
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link" : "a file");
#ifdef _WIN32
    if (link) {
      std::cout << "[ SKIPPED  ] a link: needs symbolic links, which libstdc++ 12 cannot make on "
                   "Windows\n";
      continue;
    }
#endif
    if (link) {
      fs::remove(dir.path() / "scores.dat.new");
      fs::create_symlink(dir.path() / "victim.txt", dir.path() / "scores.dat.new");
    }
    TestMachine m;
    loadDefaultScoreTable(m.game);
    mergeScoreFile(m.game);
    enterNewRow(m.game, "NEW");
    ASSERT_TRUE(saveScoreFile(m.game));
    EXPECT_EQ(readFileBytes(dir.path() / "victim.txt"), "keep me");
    EXPECT_EQ(readFileBytes(dir.path() / "scores.dat").size(), 200u);
    EXPECT_EQ(fs::is_symlink(dir.path() / "scores.dat.new"), link);
    if (!link) {
      EXPECT_EQ(readFileBytes(dir.path() / "scores.dat.new"), "mine");
    }
    EXPECT_EQ(entriesOf(dir.path()),
              (std::vector<std::string>{"scores.dat", "scores.dat.new", "victim.txt"}));
  }
}

// A second name for the file (a hard link): written in place, so every name sees the new table.
TEST(ScoreFileFaults, AHardLinkStaysOneFile) {
  Folder f;
  writeBytes(f.file(), storedSample());
  fs::create_directory(f.dir.path() / "shared");
  fs::create_hard_link(f.file(), f.dir.path() / "shared" / "table");
  mergeScoreFile(f.m.game);
  enterNewRow(f.m.game, "NEW");
  ASSERT_TRUE(saveScoreFile(f.m.game));
#ifndef _WIN32  // libstdc++ counts a file's names by msvcrt's stat there, always 1
  EXPECT_EQ(fs::hard_link_count(f.file()), 2u);
#endif
  EXPECT_TRUE(fs::equivalent(f.file(), f.dir.path() / "shared" / "table"));
  EXPECT_EQ(readFileBytes(f.dir.path() / "shared" / "table").substr(0, 20), storedRecord("NEW"));
}

}  // namespace
