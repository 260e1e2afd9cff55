#pragma once

// The score file's folder as the fault tests make it: a machine working in an empty folder, a
// table of the tests' own, and what a refused merge and save must leave.
#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace scorefolder
