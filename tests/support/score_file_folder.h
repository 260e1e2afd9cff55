#pragma once

// The score file's folder as the fault tests make it: a machine working in an empty folder, a
// table of the tests' own, and what a refused merge and save must leave.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "scores/score_file.h"
#include "scores/scoreboard.h"
#include "shell/startup.h"
#include "support/score_records.h"
#include "support/test_support.h"

namespace scorefolder {

namespace fs = std::filesystem;

// A table the game did not make itself, so that whether it was read shows in the table.
inline std::string storedSample() {
  return storedTable(
      {{"ANNA", "5000"}, {"BO", "4000"}, {"CY", "3000"}, {"DEE", "2000"}, {"ED", "1000"}});
}

inline void writeBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

inline std::string noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// The folder's entries, by name; on Windows without the lock file the update keeps beside the
// table.
inline std::vector<std::string> entriesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
#ifdef _WIN32
    if (e.path().filename() == "scores.dat.lock") continue;
#endif
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct Folder {
  TempDir dir;
  ScopedEnvironment cwd{dir.path()};
  TestMachine m;
  Folder() { loadDefaultScoreTable(m.game); }
  fs::path file() const { return dir.path() / "scores.dat"; }
  fs::path fresh() const { return dir.path() / "scores.dat.new"; }
};

// The game has just entered a score above every row under `name`, as the name entry leaves it.
inline void enterNewRow(Game& game, const std::string& name) {
  game.state.score = 1000000;
  insertNewScore(game);
  game.scores.rows[static_cast<std::size_t>(game.scores.newRank - 1)].name = name;
}

// Merge and save both fail with the reason, and the old file and the table stay as they were.
inline void expectRefused(Folder& f, const std::string& reason, const std::string& onDisk) {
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
  std::error_code loop;
  if (fs::is_regular_file(f.file(), loop)) {
    EXPECT_EQ(readFileBytes(f.file()), onDisk);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.fresh())));
}

inline bool runningAsRoot() {
#ifdef _WIN32
  return false;  // an administrator is stopped by a read-only file too
#else
  return geteuid() == 0;
#endif
}

// The immutable flag stops even root; it needs a file system and the right to set it.
inline bool setImmutable(const fs::path& path, bool on) {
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

}  // namespace scorefolder
