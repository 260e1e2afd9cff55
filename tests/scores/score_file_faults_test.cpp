// The score file when the disk works against it: a file or folder the game may not change, a
// directory in its place, a full disk, a file cut short or filled with noise. Each case is run
// through the real merge and save, and end to end through the runner, for what the player sees,
// what stays on disk and the exit status.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/control_flow.h"
#include "scores/score_file.h"
#include "scores/scoreboard.h"
#include "shell/startup.h"
#include "support/sim_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string storedRecord(const std::string& text) {
  std::string record = scrambleText(text);
  record.resize(20, ' ');
  return record;
}

// A table the game did not make itself, so that whether it was read shows in the table.
std::string storedSample() {
  const char* const names[] = {"ANNA", "BO", "CY", "DEE", "ED"};
  std::string bytes;
  for (int r = 0; r < 5; ++r)
    bytes += storedRecord(names[r]) + storedRecord(std::to_string(5000 - 1000 * r));
  return bytes;
}

void writeBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

bool runningAsRoot() {
  return geteuid() == 0;
}

// The immutable flag stops even root; it needs a file system and the right to set it.
bool setImmutable(const fs::path& path, bool on) {
  const std::string command =
      std::string("chattr ") + (on ? "+i" : "-i") + " '" + path.string() + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

// What locks a file or folder against this process: the mode bits for a player, the immutable
// flag for root (whom the mode bits do not stop). Undone with the object.
class Lock {
 public:
  Lock(const fs::path& path, fs::perms mode) : path_(path) {
    if (runningAsRoot()) {
      immutable_ = setImmutable(path, true);
      locked_ = immutable_;
    } else {
      fs::permissions(path, mode);
      locked_ = true;
    }
  }
  ~Lock() {
    if (immutable_) setImmutable(path_, false);
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  bool locked() const { return locked_; }
  // The reason the system gives when the game tries to change what is locked.
  std::string reason() const {
    return immutable_ ? "Operation not permitted" : "Permission denied";
  }

 private:
  fs::path path_;
  bool immutable_ = false;
  bool locked_ = false;
};

struct Folder {
  TempDir dir;
  ScopedWorkingDir cwd{dir.path()};
  TestMachine m;
  Folder() { loadDefaultScoreTable(m.game); }
  fs::path file() const { return dir.path() / "scores.dat"; }
  fs::path fresh() const { return dir.path() / "scores.dat.new"; }
};

// Merge and save both fail with the reason, and the old file and the table stay as they were.
void expectRefused(Folder& f, const std::string& reason, const std::string& onDisk) {
  try {
    mergeScoreFile(f.m.game);
    ADD_FAILURE() << "the merge did not fail";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "scores.dat: " + reason);
  }
  // What the merge read before it failed does not matter: the error screen ends the program.
  f.m.game.scores.rows[4].name = "NEW";
  EXPECT_FALSE(saveScoreFile(f.m.game));
  EXPECT_EQ(f.m.game.scores.rows[4].name, "NEW");  // the table in memory keeps the new row
  if (fs::is_regular_file(f.file())) {
    EXPECT_EQ(readFileBytes(f.file()), onDisk);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.fresh())));
}

TEST(ScoreFileFaults, AReadOnlyFileIsNeitherMergedNorSaved) {
  Folder f;
  writeBytes(f.file(), storedSample());
  Lock lock(f.file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (!lock.locked()) GTEST_SKIP() << "root, and no immutable flag on this file system";
  expectRefused(f, lock.reason(), storedSample());
}

TEST(ScoreFileFaults, RootWritesAReadOnlyFileAndKeepsItsMode) {
  if (!runningAsRoot()) GTEST_SKIP() << "the mode bits stop a player (the case above)";
  Folder f;
  writeBytes(f.file(), storedSample());
  fs::permissions(f.file(), fs::perms::owner_read);
  mergeScoreFile(f.m.game);
  EXPECT_EQ(f.m.game.scores.rows[0].name, "ANNA" + std::string(16, ' '));
  EXPECT_EQ(fs::file_size(f.file()), 200u);
  EXPECT_EQ(fs::status(f.file()).permissions() & fs::perms::all, fs::perms::owner_read);
}

TEST(ScoreFileFaults, AReadOnlyFolderRefusesTheFileWhetherOrNotItExists) {
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "with a file" : "without a file");
    Folder f;
    if (exists) writeBytes(f.file(), storedSample());
    Lock lock(f.dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    if (!lock.locked()) GTEST_SKIP() << "root, and no immutable flag on this file system";
    expectRefused(f, lock.reason(), storedSample());
    EXPECT_EQ(fs::exists(f.file()), exists);
  }
}

TEST(ScoreFileFaults, ADirectoryNamedScoresDatIsRefusedAndLeftAlone) {
  Folder f;
  fs::create_directory(f.file());
  writeBytes(f.file() / "inside", "kept");
  expectRefused(f, "Is a directory", "");
  EXPECT_EQ(readFileBytes(f.file() / "inside"), "kept");
}

// While it lives, the process may write no byte of a regular file: every write fails as on a
// full disk (the system's reason is "File too large" rather than "No space left on device").
class NoRoomToWrite {
 public:
  NoRoomToWrite() {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit none = saved_;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
  }
  ~NoRoomToWrite() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, SIG_DFL);
  }

 private:
  rlimit saved_{};
};

TEST(ScoreFileFaults, AFullDiskKeepsTheOldFileWhole) {
  Folder f;
  writeBytes(f.file(), storedSample());
  {
    NoRoomToWrite full;
    try {
      mergeScoreFile(f.m.game);
      ADD_FAILURE() << "the merge did not fail";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "scores.dat: File too large");
    }
  }
  EXPECT_EQ(readFileBytes(f.file()), storedSample());
  // The failed write leaves nothing behind, so the next merge succeeds.
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.fresh())));
  mergeScoreFile(f.m.game);
  EXPECT_EQ(f.m.game.scores.rows[0].name, "ANNA" + std::string(16, ' '));
  EXPECT_EQ(fs::file_size(f.file()), 200u);
}

TEST(ScoreFileFaults, ScoresDatPointingAtADeviceIsReadAsEmptyAndReplaced) {
  Folder f;
  fs::create_symlink("/dev/full", f.file());  // reads as endless zero bytes
  const HighScoreTable before = f.m.game.scores;
  mergeScoreFile(f.m.game);
  for (std::size_t r = 0; r < 5; ++r) EXPECT_EQ(f.m.game.scores.rows[r].name, before.rows[r].name);
  EXPECT_FALSE(fs::is_symlink(f.file()));
  EXPECT_EQ(fs::file_size(f.file()), 200u);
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
            unscrambleText(whole.substr(20 * k, std::min<std::size_t>(20, size - 20 * k)));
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
    loadFont(f.m.game.font);
    std::string bytes = noise(size, static_cast<unsigned>(size));
    bytes[0] = '\x90';  // row 1's name is taken for sure
    writeBytes(f.file(), bytes);
    mergeScoreFile(f.m.game);
    EXPECT_EQ(f.m.game.scores.rows[0].name, unscrambleText(bytes.substr(0, 20)));
    EXPECT_EQ(fs::file_size(f.file()), 200u);
    // The board draws the odd texts, waits for its key and saves them: no error on the way.
    f.m.device.setWakeup(f.m.device.now() + 2000000, [&] { f.m.device.pushKey(" "); });
    EXPECT_EQ(showScoreTable(f.m.game), ScreenId::DrawMainMenu);
    EXPECT_EQ(fs::file_size(f.file()), 200u);
  }
}

// --- end to end ------------------------------------------------------------------------------

// Row 14 of the closing text screen, which the runner prints last when the program ends.
std::string closingRow14(const std::string& out) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : out) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (lines.size() < 25) return "(no text screen)";
  return lines[lines.size() - 25 + 13];
}

struct EndToEndCase {
  const char* name;
  // Prepares the run folder; false when the case cannot be made here.
  std::function<bool(const fs::path& folder, std::vector<std::unique_ptr<Lock>>& locks)> setup;
  int status;
  const char* errorLine;  // on the error stream ("" for none)
  bool reachesMenu;       // the closing text of "exit game" is shown
  bool file200;           // scores.dat is a 200-byte file afterwards
};

TEST(ScoreFileFaultsEndToEnd, WhatThePlayerSeesAndWhatStaysOnDisk) {
  using Locks = std::vector<std::unique_ptr<Lock>>;
  const std::vector<EndToEndCase> cases = {
      {"read-only file",
       [](const fs::path& d, Locks& locks) {
         writeBytes(d / "scores.dat", storedSample());
         locks.push_back(std::make_unique<Lock>(d / "scores.dat", fs::perms::owner_read));
         return locks.back()->locked();
       },
       1, "scores.dat: ", false, true},
      {"read-only folder",
       [](const fs::path& d, Locks& locks) {
         writeBytes(d / "scores.dat", storedSample());
         locks.push_back(std::make_unique<Lock>(d, fs::perms::owner_read | fs::perms::owner_exec));
         return locks.back()->locked();
       },
       1, "scores.dat: ", false, true},
      {"directory named scores.dat",
       [](const fs::path& d, Locks&) { return fs::create_directory(d / "scores.dat"); }, 1,
       "scores.dat: Is a directory", false, false},
      {"file cut to 30 bytes",
       [](const fs::path& d, Locks&) {
         writeBytes(d / "scores.dat", storedSample().substr(0, 30));
         return true;
       },
       0, "", true, true},
      {"500 random bytes",
       [](const fs::path& d, Locks&) {
         writeBytes(d / "scores.dat", noise(500, 3));
         return true;
       },
       0, "", true, true},
  };
  for (const EndToEndCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    copyDataFiles(dir.path());
    // The runner writes its script and output into the folder before any lock is set.
    writeBytes(dir.path() / "script.txt", "");
    writeBytes(dir.path() / "sim.out", "");
    writeBytes(dir.path() / "sim.err", "");
    Locks locks;
    if (!c.setup(dir.path(), locks)) {
      std::cout << "[ SKIPPED  ] " << c.name << ": cannot be made here\n";
      continue;
    }
    const SimResult run =
        runSim(dir.path(), "wait 3\nscores\nkey Up\nkey Enter\nwait 10\n", {"--seed", "1"});
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    if (*c.errorLine) {
      EXPECT_NE(run.err.find("Unknown program error code encountered."), std::string::npos)
          << run.err;
      EXPECT_NE(run.err.find(c.errorLine), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(closingRow14(run.out) == "Thanks for playing MolDrake!", c.reachesMenu) << run.out;
    locks.clear();
    const fs::path file = dir.path() / "scores.dat";
    EXPECT_EQ(fs::is_regular_file(file) && fs::file_size(file) == 200, c.file200);
    if (c.status != 0 && c.file200) {
      EXPECT_EQ(readFileBytes(file), storedSample());
    }
  }
}

}  // namespace

namespace {

// A link left where the new table is written must not carry the write to its target.
TEST(ScoreFileFaults, AStaleLinkBesideTheFileIsNotFollowed) {
  TempDir dir;
  ScopedWorkingDir cwd(dir.path());
  std::ofstream(dir.path() / "victim.txt") << "keep me";
  std::filesystem::create_symlink(dir.path() / "victim.txt", dir.path() / "scores.dat.new");
  TestMachine m;
  loadDefaultScoreTable(m.game);
  mergeScoreFile(m.game);
  EXPECT_EQ(readFileBytes(dir.path() / "victim.txt"), "keep me");
  EXPECT_EQ(readFileBytes(dir.path() / "scores.dat").size(), 200u);
  EXPECT_FALSE(
      std::filesystem::exists(std::filesystem::symlink_status(dir.path() / "scores.dat.new")));
}

}  // namespace
