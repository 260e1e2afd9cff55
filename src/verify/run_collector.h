#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/screen_watch.h"
#include "verify/played_key.h"
#include "verify/tape_verdict.h"

namespace verify {

// Watches a replay's screens and takes down each game that ends in a name entry: its score,
// level and rows when the game-over banner comes up (the table zeroes the score after its save),
// its length on the replay's clock from the game's start to that banner, and the name once the
// entry has ended (at the table, or in the save of a table whose window was closed). Its key is
// taken from the game's steps as they are seen between screens (see PlayedKey).
class RunCollector : public ScreenWatch {
 public:
  // `clock` reads the replay's clock without taking an answer from the tape.
  RunCollector(std::function<std::int64_t()> clock, std::uint64_t seed);

  void screenBegins(ScreenId screen, const Game& game) override;
  void screenEnded(ScreenId screen, ScreenId next, const Game& game) override;

  const std::vector<Run>& runs() const { return runs_; }

 private:
  std::function<std::int64_t()> clock_;
  PlayedKey played_;
  std::uint64_t seed_;
  std::optional<std::int64_t> gameStart_;  // a game is being played, since then
  std::optional<std::string> gameDaily_;   // its date, when it started from the day's state
  std::optional<Run> ended_;               // a game over, its name entry to come
  std::vector<Run> runs_;
};

}  // namespace verify
