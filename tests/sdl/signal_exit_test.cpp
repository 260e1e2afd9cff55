// The game on the display-less driver, stopped by SIGINT, SIGTERM or SIGHUP from its terminal: it
// leaves as when the window is closed, at once, with the closing text and status 0.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "child_processes.h"
#include "support/condition_wait.h"

namespace fs = std::filesystem;

namespace {

TEST(SignalExit, SigintSigtermAndSighupLeaveAsClosingTheWindowDoes) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    std::random_device random;
    const fs::path dir =
        fs::temp_directory_path() / ("moldrake-signal-" + std::to_string(random()));
    fs::create_directory(dir);
    for (const char* name : {"BLOCKS.PIC", "SCREEN.PIC", "FONT.DAT", "INSTRUCT.PIC"}) {
      fs::copy_file(fs::path(MOLDRAKE_SOURCE_DIR) / "data" / name, dir / name);
    }
    // The window file stays in the test's folder.
    const std::string config = (dir / "config").string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A shell's background job starts with SIGINT ignored; a terminal's foreground job does not.
      std::signal(SIGINT, SIG_DFL);
      std::signal(SIGTERM, SIG_DFL);
      std::signal(SIGHUP, SIG_DFL);
      if (chdir(dir.c_str()) != 0) _exit(100);
      const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      execl(MOLDRAKE_GAME, MOLDRAKE_GAME, static_cast<char*>(nullptr));
      _exit(101);
    }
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
