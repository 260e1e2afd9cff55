// The table's temporary folder of a run away from any run folder: gone when the run ends, by the
// script's end or by a signal, unless --keep is asked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/condition_wait.h"
#include "support/score_records.h"
#include "support/sim_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The golden game (seed 207) up to its table saved with TESTER, then `stats`, whose last line
// says the runner has read it all.
std::string savingScript() {
  std::ifstream in(sourceDir() / "tests/demos/game.sim");
  std::string script, line;
  while (std::getline(in, line)) {
    if (line.rfind("shot ", 0) != 0) script += line + '\n';
  }
  return script + "stats\n";
}

struct Ending {
  std::string what;
  std::vector<std::string> options;
  int signal;  // 0: the script's end (standard input closed)
  bool kept;
};

struct RunEnd {
  int status = -1;                // the exit status, or -signal
  std::vector<fs::path> folders;  // what TMPDIR holds after the run
  std::string table;              // scores.dat in the last of them
  std::string err;
};

// moldrake-sim as installed (its data files in ../share/games/moldrake beside it), started from
// an empty folder so that the table goes into a temporary folder, with TMPDIR a folder of the
// test; the script is fed on standard input.
RunEnd runEnding(const Ending& c) {
  TempDir dir;
  const fs::path tmp = dir.path() / "tmp";
  const fs::path work = dir.path() / "work";
  const fs::path data = dir.path() / "share/games/moldrake";
  fs::create_directory(tmp);
  fs::create_directory(work);
  fs::create_directories(data);
  fs::create_directory(dir.path() / "bin");
  fs::copy_file(simBinary(), dir.path() / "bin/moldrake-sim");
  copyDataFiles(data);
  int toChild[2], fromChild[2];
  EXPECT_EQ(pipe2(toChild, O_CLOEXEC), 0);
  EXPECT_EQ(pipe2(fromChild, O_CLOEXEC), 0);
  std::vector<std::string> args = {(dir.path() / "bin/moldrake-sim").string(), "--seed", "207"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back("-");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string errFile = (dir.path() / "err").string();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    if (chdir(work.c_str()) != 0) _exit(126);
    setenv("TMPDIR", tmp.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  const std::string script = savingScript();
  EXPECT_EQ(write(toChild[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));

  // Up to the stats' last line: by then the table has been saved in the folder.
  std::string out;
  const Deadline until = deadlineIn(std::chrono::seconds(60));
  while (out.find("\nresident:") == std::string::npos) {
    pollfd readable{fromChild[0], POLLIN, 0};
    if (pollUntil(&readable, 1, until) <= 0) break;
    char buffer[4096];
    const ssize_t got = read(fromChild[0], buffer, sizeof buffer);
    if (got <= 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  EXPECT_NE(out.find("\nresident:"), std::string::npos) << out;
  int folders = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(tmp)) {
    ++folders;
    EXPECT_TRUE(fs::exists(entry.path() / "scores.dat")) << entry.path();
  }
  EXPECT_EQ(folders, 1) << "the run's temporary folder, while it runs";

  if (c.signal != 0) kill(pid, c.signal);
  close(toChild[1]);  // the script's end, after the signal
  const int ended = processEndFd(pid);
  pollfd end{ended, POLLIN, 0};
  EXPECT_GT(pollUntil(&end, 1, deadlineIn(std::chrono::seconds(60))), 0) << "still running";
  close(ended);
  int raw = 0;
  waitpid(pid, &raw, 0);
  close(fromChild[0]);
  RunEnd run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? -WTERMSIG(raw) : -1000;
  for (const fs::directory_entry& entry : fs::directory_iterator(tmp)) {
    run.folders.push_back(entry.path());
    run.table = readFileBytes(entry.path() / "scores.dat");
  }
  run.err = readFileBytes(errFile);
  return run;
}

TEST(SimTemporaryTable, GoesWithTheRunUnlessKept) {
  const std::vector<Ending> cases = {
      {"the script's end", {}, 0, false},
      {"SIGINT", {}, SIGINT, false},
      {"SIGTERM", {}, SIGTERM, false},
      {"the script's end, --keep", {"--keep"}, 0, true},
      {"SIGTERM, --keep", {"--keep"}, SIGTERM, true},
  };
  for (const Ending& c : cases) {
    SCOPED_TRACE(c.what);
    const RunEnd run = runEnding(c);
    // A signal still ends the runner as it would have.
    EXPECT_EQ(run.status, c.signal == 0 ? 0 : -c.signal) << run.err;
    ASSERT_EQ(run.folders.size(), c.kept ? 1u : 0u) << run.err;
    if (c.kept) {
      const std::vector<std::string> kept = storedTexts(run.table);
      ASSERT_EQ(kept.size(), 10u);
      EXPECT_EQ(kept[0], "TESTER");
      EXPECT_EQ(run.err, "moldrake-sim: the table is kept in " +
                             (run.folders[0] / "scores.dat").string() +
                             " (--scores FILE keeps it elsewhere)\n");
    } else {
      EXPECT_NE(run.err.find(" until the run ends (--keep leaves it"), std::string::npos)
          << run.err;
    }
  }
}

}  // namespace
