#include "verify/run_collector.h"

#include <utility>

#include "core/game.h"
#include "machine/daily_seed.h"

namespace verify {

namespace {

bool isGameOver(ScreenId screen) {
  return screen == ScreenId::ShowGameOver || screen == ScreenId::EndClosedGame;
}

bool isNameEntry(ScreenId screen) {
  return screen == ScreenId::ShowScoreTable || screen == ScreenId::SaveClosedTable;
}

}  // namespace

RunCollector::RunCollector(std::function<std::int64_t()> clock, std::uint64_t seed)
    : clock_(std::move(clock)), seed_(seed) {}

void RunCollector::screenBegins(ScreenId screen, const Game& game) {
  if (screen == ScreenId::StartNewGame) {
    gameStart_ = clock_();
    played_.gameBegins(seed_, game);
    ended_.reset();
    return;
  }
  if (screen == ScreenId::PlayGame) {
    // A daily run is a game that draws its shapes from the day's state, not one that merely
    // carries the day's seed.
    gameDaily_.reset();
    const auto date = dailySeedDate(seed_);
    if (date && game.screen.randomIsAtSeed(seed_)) gameDaily_ = dateText(*date);
    return;
  }
  if (!isGameOver(screen) || !gameStart_) return;
  Run run;
  run.score = game.state.score;
  run.level = game.state.level;
  run.rows = game.state.rowsTotal;
  const std::int64_t length = clock_() - *gameStart_;
  run.gameMicros = length > 0 ? static_cast<std::uint64_t>(length) : 0;
  run.seed = seed_;
  run.dailyDate = gameDaily_;
  // The game is over here: what comes after (the entry's keys, "press any key") plays no part in
  // it, so another key there is the same game.
  run.key = played_.key();
  ended_ = std::move(run);
  gameStart_.reset();
}

void RunCollector::screenEnded(ScreenId screen, ScreenId next, const Game& game) {
  if (screen == ScreenId::ShapeStart && gameStart_) played_.shapeEnded(game);
  if (!ended_) return;
  if (isGameOver(screen)) {
    // The banner names the table only when the score went into it.
    if (!isNameEntry(next) || game.scores.newRank == 0) ended_.reset();
    return;
  }
  if (!isNameEntry(screen)) {
    ended_.reset();
    return;
  }
  if (!game.scores.newNameIn) return;  // closed during the entry: the save ends it
  const HighScoreTable& table = game.scores;
  if (table.newRank != 0) {
    ended_->name = table.rows[static_cast<std::size_t>(table.newRank - 1)].name;
  } else {
    // The save found the table full of better scores; the name is the entry's all the same.
    const std::string& typed = game.state.entryText;
    ended_->name = typed.empty() && screen == ScreenId::SaveClosedTable ? "NO NAME" : typed;
  }
  runs_.push_back(std::move(*ended_));
  ended_.reset();
}

}  // namespace verify
