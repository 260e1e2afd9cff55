// The game on the display-less driver while another process keeps scores.dat locked: a SIGTERM
// during the start's wait for the lock is acted on at once, not when the holder lets go.
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include "child_processes.h"
#include "support/condition_wait.h"
#include "support/lock_holder.h"

namespace fs = std::filesystem;

namespace {

TEST(LockedScoreFile, ASignalDuringTheWaitForTheLockLeavesAtOnce) {
  const fs::path dir = gameFolder("moldrake-locked");
  const fs::path file = dir / "scores.dat";
  {
    const LockHolder holder(file);
    if (!holder.holding()) {
      fs::remove_all(dir);
      GTEST_SKIP() << "no flock(1) here";
    }
    // The game's first open of the file is the start's merge, which then waits for the lock.
    const int opens = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(opens, 0);
    ASSERT_GE(inotify_add_watch(opens, file.c_str(), IN_OPEN), 0);
    const pid_t pid = startGame(dir);
    ASSERT_GE(pid, 0);
    pollfd opened{opens, POLLIN, 0};
    EXPECT_GT(pollUntil(&opened, 1, deadlineIn(std::chrono::seconds(30))), 0)
        << "the game never opened scores.dat";
    close(opens);
    kill(pid, SIGTERM);
    EXPECT_EQ(waitBounded(pid, std::chrono::seconds(20)), 0) << readAll(dir / "err.txt");
    EXPECT_TRUE(holder.stillHolding()) << "the game waited for the holder";
    EXPECT_EQ(readAll(dir / "out.txt"), "Thanks for playing MolDrake!\n\n");
    EXPECT_EQ(readAll(dir / "err.txt"),
              "moldrake: scores.dat: locked by another process; going on without the lock\n");
  }
  fs::remove_all(dir);
}

}  // namespace
