// The game on the display-less driver, stopped by SIGINT, SIGTERM or SIGHUP from its terminal: it
// leaves as when the window is closed, at once, with the closing text and status 0.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "child_processes.h"
#include "support/condition_wait.h"

namespace fs = std::filesystem;

namespace {

TEST(SignalExit, SigintSigtermAndSighupLeaveAsClosingTheWindowDoes) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const fs::path dir = gameFolder("moldrake-signal");
    const pid_t pid = startGame(dir);
    ASSERT_GE(pid, 0);
    // The score file is written at the first "Game Over", on the way to the menu.
    waitUntilExists(dir / "scores.dat", deadlineIn(std::chrono::seconds(30)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, signal);
    EXPECT_EQ(waitBounded(pid, std::chrono::seconds(20)), 0) << readAll(dir / "err.txt");
    EXPECT_EQ(readAll(dir / "out.txt"), "Thanks for playing MolDrake!\n\n");
    fs::remove_all(dir);
  }
}

}  // namespace
