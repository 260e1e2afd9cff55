// Records the bot's whole games as tapes in tests/demos/tapes/ when MOLDRAKE_RECORD_TAPES is set
// (scripts/update-demos.sh --tapes); otherwise skipped. The tapes are replayed by the demos;
// bot-seed7, a short game that starts as soon as the menu is up, is also the page's recorded game
// to watch (src/web/CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "bot_player.h"
#include "support/sim_run.h"
#include "support/test_support.h"

namespace {

TEST(BotTapes, RecordWholeGames) {
  const char* wanted = std::getenv("MOLDRAKE_RECORD_TAPES");
  if (wanted == nullptr || *wanted == '\0') GTEST_SKIP() << "set MOLDRAKE_RECORD_TAPES to record";
  struct Recording {
    int seed;
    int rows;
    const char* name;
  };
  for (const Recording& r : {Recording{.seed = 1, .rows = 16, .name = "bot-seed1"},
                             Recording{.seed = 3, .rows = 16, .name = "bot-seed3"},
                             Recording{.seed = 7, .rows = 8, .name = "bot-seed7"}}) {
    SCOPED_TRACE(r.name);
    TempDir dir;
    copyDataFiles(dir.path());
    const std::filesystem::path tapeFile = dir.path() / "tape.mdr";
    SimProcess sim(dir.path(), {"--seed", std::to_string(r.seed), "--record", tapeFile.string()});
    BotPlayer bot(sim, r.rows);
    const BotGame game = bot.play();
    for (const std::string& fault : game.faults) ADD_FAILURE() << fault;
    ASSERT_TRUE(game.endedAtTop);
    // The name entry, the table and back to the menu.
    sim.wait(4);
    sim.send("type bot " + std::to_string(r.seed));
    sim.wait(0.5);
    sim.send("key Enter");
    sim.wait(1);
    sim.send("key Space");
    sim.wait(1);
    EXPECT_EQ(sim.state().at("screen"), "runMainMenu");
    ASSERT_EQ(sim.finish(), 0);
    std::filesystem::copy_file(
        tapeFile, sourceDir() / "tests" / "demos" / "tapes" / (std::string(r.name) + ".mdr"),
        std::filesystem::copy_options::overwrite_existing);
    std::cout << r.name << ": " << game.landings << " landings, " << game.rowsCleared << " rows, "
              << game.blasts << " blasts, " << game.pairRows << " pair rows, level "
              << game.highestLevel << ", score " << game.finalScore << ", "
              << std::filesystem::file_size(tapeFile) << " bytes\n";
  }
}

}  // namespace
