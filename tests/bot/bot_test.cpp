// Whole games on moldrake-sim, played by a bot through the runner's standard input.
#include <gtest/gtest.h>

#include "bot_player.h"
#include "support/sim_run.h"
#include "support/test_support.h"

namespace {

// Five fixed seeds give five separate games. A fault or a missed expectation is recorded without
// stopping the loop, so the later seeds still run and SCOPED_TRACE names the seed that failed.
TEST(Bot, WholeGamesClearRowsRiseALevelScoreByTheRuleAndEndAtTheTop) {
  for (const int seed : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TempDir dir;
    copyDataFiles(dir.path());
    SimProcess sim(dir.path(), {"--seed", std::to_string(seed)});
    BotPlayer bot(sim, 16);
    const BotGame game = bot.play();
    for (const std::string& fault : game.faults) ADD_FAILURE() << fault;
    EXPECT_GE(game.rowsCleared, 16);
    EXPECT_GE(game.highestLevel, 2);
    EXPECT_TRUE(game.endedAtTop);
    std::cout << "seed " << seed << ": " << game.landings << " landings, " << game.rowsCleared
              << " rows, " << game.blasts << " blasts, " << game.pairRows << " pair rows, level "
              << game.highestLevel << ", score " << game.finalScore << "\n";
    // Closing the input is what ends the run, so this comes after the last command. A child killed
    // by a signal gives -1 and fails here too.
    EXPECT_EQ(sim.finish(), 0);
  }
}

}  // namespace
