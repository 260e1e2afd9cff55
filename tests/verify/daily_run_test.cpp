// Which finished games the verifier puts on a day's board: those whose shapes came from the day's
// state, whatever seed the tape carries.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/game.h"
#include "headless/headless_device.h"
#include "machine/daily_seed.h"
#include "present/screen_services.h"
#include "verify/run_collector.h"

namespace {

struct DailyCase {
  std::string what;
  std::uint64_t seed;
  int drawsBeforeTheGame;  // numbers taken between the seeding and the game's first shape
  bool gameStarts;         // the game's start puts the random source back to the day's state
  std::optional<std::string> dailyDate;
};

// One game watched from its start to its name entry, the random source as `c` leaves it when
// the game begins; the date the collector gives its run.
std::optional<std::string> dailyDateOfTheRun(const DailyCase& c) {
  HeadlessDevice device;
  ScreenServices screen(device, c.seed);
  Game game(screen);
  verify::RunCollector collector([] { return std::int64_t{0}; }, c.seed);
  screen.seedRandom(0.0f);  // as the start-up seeds it
  collector.screenBegins(ScreenId::StartNewGame, game);
  for (int i = 0; i < c.drawsBeforeTheGame; ++i) screen.randomUnit();
  if (c.gameStarts) screen.randomGameStarts();
  collector.screenEnded(ScreenId::StartNewGame, ScreenId::PlayGame, game);
  collector.screenBegins(ScreenId::PlayGame, game);
  screen.randomUnit();  // the game's shapes
  collector.screenEnded(ScreenId::PlayGame, ScreenId::ShapeStart, game);
  collector.screenBegins(ScreenId::ShowGameOver, game);
  game.scores.newRank = 1;
  game.scores.rows[0].name = "DAY";
  collector.screenEnded(ScreenId::ShowGameOver, ScreenId::ShowScoreTable, game);
  collector.screenBegins(ScreenId::ShowScoreTable, game);
  game.scores.newNameIn = true;
  collector.screenEnded(ScreenId::ShowScoreTable, ScreenId::DrawMainMenu, game);
  EXPECT_EQ(collector.runs().size(), 1u) << c.what;
  return collector.runs().empty() ? std::nullopt : collector.runs()[0].dailyDate;
}

TEST(DailyRun, OnlyAGameStartedFromTheDaysStateIsADailyRun) {
  const std::uint64_t day = dailySeed({2027, 1, 4});
  const std::vector<DailyCase> cases = {
      {"the day's first game", day, 0, false, "2027-01-04"},
      {"a later game, put back to the day's state", day, 9, true, "2027-01-04"},
      // A game that goes on with the stream of the one before carries the day's seed, but not
      // its shapes.
      {"a later game, not put back", day, 9, false, std::nullopt},
      {"a seed that is no day's", 0x4D44415A01353BA4ull, 0, true, std::nullopt},
      {"the seed of no real date", kDailySeedMark | 20271345u, 0, true, std::nullopt},
  };
  for (const DailyCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(dailyDateOfTheRun(c), c.dailyDate);
  }
}

}  // namespace
