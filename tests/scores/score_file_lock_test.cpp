// scores.dat locked by another process (a copy of the game that was stopped, another program),
// end to end through the runner: the game waits a while for it, then goes on without the lock,
// long before the holder lets go.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/lock_holder.h"
#include "support/score_records.h"
#include "support/sim_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

TEST(ScoreFileLock, TheStartGoesOnWithoutALockAnotherProcessKeeps) {
  TempDir dir;
  copyDataFiles(dir.path());
  const fs::path file = dir.path() / "scores.dat";
  const LockHolder holder(file);
  if (!holder.holding()) GTEST_SKIP() << "no flock(1) here";
  const SimResult run = runSim(dir.path(), "wait 3\nstate\n");
  EXPECT_TRUE(holder.stillHolding()) << "the start waited for the holder";
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("screen: runMainMenu"), std::string::npos) << run.out;
  EXPECT_EQ(run.err,
            "moldrake: scores.dat: locked by another process; going on without the lock\n");
  // The start's merge wrote the table all the same.
  EXPECT_EQ(storedTexts(readFileBytes(file)).size(), 10u);
}

}  // namespace
