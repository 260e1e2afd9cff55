// The score file when the disk works against it: a file or folder the game may not change, a
// directory in its place, a full disk, a file cut short or filled with noise. Each case is run
// through the real merge and save, and end to end through the runner, for what the player sees,
// what stays on disk and the exit status.
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/control_flow.h"
#include "scores/score_file.h"
#include "scores/scoreboard.h"
#include "shell/startup.h"
#include "support/condition_wait.h"
#include "support/score_file_folder.h"
#include "support/score_records.h"
#include "support/sim_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using namespace scorefolder;

TEST(ScoreFileFaults, RootWritesAReadOnlyFileAndKeepsItsMode) {
  if (!runningAsRoot()) GTEST_SKIP() << "the mode bits stop a player (the case above)";
  Folder f;
  writeBytes(f.file(), storedSample());
  fs::permissions(f.file(), fs::perms::owner_read);
  mergeScoreFile(f.m.game);
  EXPECT_EQ(f.m.game.scores.rows[0].name, "ANNA" + std::string(16, ' '));
  EXPECT_EQ(fs::file_size(f.file()), 200u);
  EXPECT_EQ(fs::status(f.file()).permissions() & fs::perms::all, fs::perms::owner_read);
}

// A shared table: the file may be written, its folder not. It is written in place, record by
// record; only a file that does not exist yet cannot be made.
TEST(ScoreFileFaults, AReadOnlyFolderTakesTheTableInPlaceButMakesNoFile) {
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "with a file" : "without a file");
    Folder f;
    if (exists) writeBytes(f.file(), storedSample());
    Lock lock(f.dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    if (!lock.locked()) GTEST_SKIP() << "root, and no immutable flag on this file system";
    if (!exists) {
      expectRefused(f, lock.reason(), "");
      EXPECT_FALSE(fs::exists(f.file()));
      continue;
    }
    mergeScoreFile(f.m.game);
    EXPECT_EQ(f.m.game.scores.rows[0].name, "ANNA" + std::string(16, ' '));
    enterNewRow(f.m.game, "NEW");
    ASSERT_TRUE(saveScoreFile(f.m.game));
    EXPECT_EQ(readFileBytes(f.file()).substr(0, 20), storedRecord("NEW"));
    EXPECT_EQ(entriesOf(f.dir.path()), std::vector<std::string>{"scores.dat"});
  }
}

// While it lives, the process may write no byte of a regular file: every write fails as on a
// full disk (the system's reason is "File too large" rather than "No space left on device").
class NoRoomToWrite {
 public:
  NoRoomToWrite() {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit none = saved_;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
  }
  ~NoRoomToWrite() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, SIG_DFL);
  }

 private:
  rlimit saved_{};
};

TEST(ScoreFileFaults, AFullDiskKeepsTheOldFileWhole) {
  Folder f;
  writeBytes(f.file(), storedSample());
  {
    NoRoomToWrite full;
    try {
      mergeScoreFile(f.m.game);
      ADD_FAILURE() << "the merge did not fail";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "scores.dat: File too large");
    }
  }
  EXPECT_EQ(readFileBytes(f.file()), storedSample());
  // The failed write leaves nothing behind, so the next merge succeeds.
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.fresh())));
  mergeScoreFile(f.m.game);
  EXPECT_EQ(f.m.game.scores.rows[0].name, "ANNA" + std::string(16, ' '));
  EXPECT_EQ(fs::file_size(f.file()), 200u);
}

// Ends the test process if a step waits on a FIFO or device instead of refusing it.
class HangGuard {
 public:
  HangGuard() { alarm(20); }
  ~HangGuard() { alarm(0); }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;
};

bool makeSocket(const fs::path& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  if (fd < 0 || name.size() >= sizeof address.sun_path) return false;
  std::copy(name.begin(), name.end(), address.sun_path);
  const bool made = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);  // the name stays in the folder
  return made;
}

struct SpecialCase {
  const char* name;
  std::function<bool(const fs::path& file)> make;  // false when it cannot be made here
};

const std::vector<SpecialCase>& specialFiles() {
  static const std::vector<SpecialCase> cases = {
      {"a FIFO", [](const fs::path& file) { return mkfifo(file.c_str(), 0644) == 0; }},
      {"a socket", makeSocket},
      {"a link to a device (endless zero bytes)",
       [](const fs::path& file) {
         fs::create_symlink("/dev/zero", file);
         return true;
       }},
      {"a link to a FIFO",
       [](const fs::path& file) {
         const fs::path fifo = file.parent_path() / "pipe";
         if (mkfifo(fifo.c_str(), 0644) != 0) return false;
         fs::create_symlink("pipe", file);
         return true;
       }},
      {"a device node",
       [](const fs::path& file) {
         return mknod(file.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;
       }},
  };
  return cases;
}

TEST(ScoreFileFaults, AFifoSocketOrDeviceIsRefusedWithoutWaitingOnIt) {
  for (const SpecialCase& c : specialFiles()) {
    SCOPED_TRACE(c.name);
    Folder f;
    if (!c.make(f.file())) {
      std::cout << "[ SKIPPED  ] " << c.name << ": cannot be made here\n";
      continue;
    }
    const auto before = fs::symlink_status(f.file()).type();
    HangGuard guard;
    expectRefused(f, "not a regular file", "");
    EXPECT_EQ(f.m.device.errorLines(),
              std::vector<std::string>{"moldrake: scores.dat: not a regular file"});
    EXPECT_EQ(fs::symlink_status(f.file()).type(), before) << "left as it was";
  }
}

// scores.dat as a link: the table is read through it, and the new one replaces the link's
// target, so the link stays and every name for the file sees the new table.
TEST(ScoreFileFaults, ALinkStaysALinkAndItsTargetTakesTheNewTable) {
  struct LinkCase {
    const char* name;
    bool targetExists;
    std::function<fs::path(const fs::path& dir)> link;  // makes the links; returns the target
  };
  const std::vector<LinkCase> cases = {
      {.name = "relative, into another folder",
       .targetExists = true,
       .link =
           [](const fs::path& d) {
             fs::create_symlink("shared/table", d / "scores.dat");
             return d / "shared" / "table";
           }},
      {.name = "absolute",
       .targetExists = true,
       .link =
           [](const fs::path& d) {
             fs::create_symlink(d / "shared" / "table", d / "scores.dat");
             return d / "shared" / "table";
           }},
      {.name = "a link to a link",
       .targetExists = true,
       .link =
           [](const fs::path& d) {
             fs::create_symlink("table", d / "shared" / "hop");
             fs::create_symlink("shared/hop", d / "scores.dat");
             return d / "shared" / "table";
           }},
      {.name = "a link to nothing yet",
       .targetExists = false,
       .link =
           [](const fs::path& d) {
             fs::create_symlink("shared/table", d / "scores.dat");
             return d / "shared" / "table";
           }},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f;
    fs::create_directory(f.dir.path() / "shared");
    const fs::path target = c.link(f.dir.path());
    if (c.targetExists) writeBytes(target, storedSample());
    const fs::path linkText = fs::read_symlink(f.file());
    mergeScoreFile(f.m.game);
    EXPECT_EQ(f.m.game.scores.rows[0].name,
              c.targetExists ? "ANNA" + std::string(16, ' ') : std::string("corwin"));
    enterNewRow(f.m.game, "NEW");
    ASSERT_TRUE(saveScoreFile(f.m.game));
    ASSERT_TRUE(fs::is_symlink(f.file()));
    EXPECT_EQ(fs::read_symlink(f.file()), linkText);
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    const std::string bytes = readFileBytes(target);
    ASSERT_EQ(bytes.size(), 200u);
    EXPECT_EQ(bytes.substr(0, 20), storedRecord("NEW"));
    for (const std::string& name : entriesOf(target.parent_path()))
      EXPECT_TRUE(name == "table" || name == "hop") << name << " left beside the target";
  }
}

TEST(ScoreFileFaults, ALinkThatLoopsIsRefused) {
  Folder f;
  fs::create_symlink("scores.dat", f.file());
  expectRefused(f, "Too many levels of symbolic links", "");
  EXPECT_TRUE(fs::is_symlink(f.file()));
}

// --- end to end ------------------------------------------------------------------------------

// The runner in a folder with its script fed through standard input: `start` first; once the
// output holds `marker`, `midway` changes the folder and `rest` follows. A run that has not ended
// after a minute is stopped (status -1), so a start that hangs fails the case instead of the
// suite.
SimResult runSimInTwoSteps(const fs::path& dir, const std::string& start, const char* marker,
                           const std::function<void()>& midway, const std::string& rest) {
  int in[2];
  if (pipe(in) != 0) return {};
  const std::string binary = simBinary().string();
  // Set up before the runner starts, so that no line it writes is missed.
  FileChanges outputGrew(dir / "sim.out");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    close(in[0]);
    close(in[1]);
    if (chdir(dir.c_str()) != 0) _exit(127);
    execl("/bin/sh", "sh", "-c",
          ("exec timeout -s KILL 60 '" + binary + "' --seed 1 - > sim.out 2> sim.err").c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  std::signal(SIGPIPE, SIG_IGN);  // the program may end before it has read the whole script
  auto send = [&](const std::string& text) {
    if (write(in[1], text.data(), text.size()) < 0) return;
  };
  send(start);
  int raw = 0;
  bool ended = false;
  // Woken when the output grows or the runner ends.
  const int endFd = processEndFd(pid);
  const Deadline until = deadlineIn(std::chrono::seconds(60));
  while (readFileBytes(dir / "sim.out").find(marker) == std::string::npos) {
    pollfd watched[] = {{outputGrew.fd(), POLLIN, 0}, {endFd, POLLIN, 0}};
    if (pollUntil(watched, 2, until) <= 0) break;
    if (watched[1].revents != 0) {
      waitpid(pid, &raw, 0);
      ended = true;
      break;
    }
    outputGrew.take();
  }
  if (endFd >= 0) close(endFd);
  if (!ended) {
    midway();
    send(rest);
  }
  close(in[1]);
  if (!ended) waitpid(pid, &raw, 0);
  std::signal(SIGPIPE, SIG_DFL);
  SimResult result;
  result.status = WIFEXITED(raw) && WEXITSTATUS(raw) < 124 ? WEXITSTATUS(raw) : -1;
  result.out = readFileBytes(dir / "sim.out");
  result.err = readFileBytes(dir / "sim.err");
  return result;
}

using Locks = std::vector<std::unique_ptr<Lock>>;

struct EndToEndCase {
  const char* name;
  // Prepares the run folder; false when the case cannot be made here.
  std::function<bool(const fs::path& folder, Locks& locks)> setup;
  int status;
  bool errorScreen;       // the start stops on the program-error screen
  const char* errorLine;  // a line the error stream holds ("" for none at all)
  bool reachesMenu;       // the closing text of "exit game" is shown
  // What stays on disk, checked after the run and the locks are undone.
  std::function<void(const fs::path& folder)> onDisk;
  // Done in the folder once the start has reached the menu (the save after the table then
  // follows from the menu's scoreboard entry).
  std::function<void(const fs::path& folder, Locks& locks)> midway = nullptr;
};

void expectRegularFileOf(const fs::path& file, std::size_t size, const std::string& table) {
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << file;
  const std::string bytes = readFileBytes(file);
  ASSERT_EQ(bytes.size(), size);
  // Read as the game reads it: the padding blanks come back as blanks whether they were stored
  // plain or scrambled.
  EXPECT_EQ(readStored(bytes.substr(0, 200)), readStored(table));
}

TEST(ScoreFileFaultsEndToEnd, WhatThePlayerSeesAndWhatStaysOnDisk) {
  const std::string sample = storedSample();
  const std::string tail = noise(28, 9);
  const auto keptSample = [sample](const fs::path& d) {
    expectRegularFileOf(d / "scores.dat", 200, sample);
  };
  const std::vector<EndToEndCase> cases = {
      {.name = "read-only file",
       .setup =
           [sample](const fs::path& d, Locks& locks) {
             writeBytes(d / "scores.dat", sample);
             locks.push_back(std::make_unique<Lock>(d / "scores.dat", fs::perms::owner_read));
             return locks.back()->locked();
           },
       .status = 1,
       .errorScreen = true,
       .errorLine = "scores.dat: ",
       .reachesMenu = false,
       .onDisk =
           [sample](const fs::path& d) { EXPECT_EQ(readFileBytes(d / "scores.dat"), sample); }},
      {.name = "a writable file in a read-only folder",
       .setup =
           [sample](const fs::path& d, Locks& locks) {
             writeBytes(d / "scores.dat", sample);
             locks.push_back(
                 std::make_unique<Lock>(d, fs::perms::owner_read | fs::perms::owner_exec));
             return locks.back()->locked();
           },
       .status = 0,
       .errorScreen = false,
       .errorLine = "",
       .reachesMenu = true,
       .onDisk = keptSample},
      {.name = "a read-only folder without the file",
       .setup =
           [](const fs::path& d, Locks& locks) {
             locks.push_back(
                 std::make_unique<Lock>(d, fs::perms::owner_read | fs::perms::owner_exec));
             return locks.back()->locked();
           },
       .status = 1,
       .errorScreen = true,
       .errorLine = "scores.dat: ",
       .reachesMenu = false,
       .onDisk = [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "scores.dat")); }},
      {.name = "a hard link",
       .setup =
           [sample](const fs::path& d, Locks&) {
             writeBytes(d / "scores.dat", sample);
             fs::create_hard_link(d / "scores.dat", d / "other.dat");
             return true;
           },
       .status = 0,
       .errorScreen = false,
       .errorLine = "",
       .reachesMenu = true,
       .onDisk =
           [sample](const fs::path& d) {
             EXPECT_TRUE(fs::equivalent(d / "scores.dat", d / "other.dat"));
             expectRegularFileOf(d / "other.dat", 200, sample);
           }},
      {.name = "an existing scores.dat.new",
       .setup =
           [sample](const fs::path& d, Locks&) {
             writeBytes(d / "scores.dat", sample);
             writeBytes(d / "scores.dat.new", "the player's");
             return true;
           },
       .status = 0,
       .errorScreen = false,
       .errorLine = "",
       .reachesMenu = true,
       .onDisk =
           [sample](const fs::path& d) {
             EXPECT_EQ(readFileBytes(d / "scores.dat.new"), "the player's");
             expectRegularFileOf(d / "scores.dat", 200, sample);
           }},
      {.name = "directory named scores.dat",
       .setup = [](const fs::path& d, Locks&) { return fs::create_directory(d / "scores.dat"); },
       .status = 1,
       .errorScreen = true,
       .errorLine = "scores.dat: Is a directory",
       .reachesMenu = false,
       .onDisk = [](const fs::path& d) { EXPECT_TRUE(fs::is_directory(d / "scores.dat")); }},
      {.name = "file cut to 30 bytes",
       .setup =
           [sample](const fs::path& d, Locks&) {
             writeBytes(d / "scores.dat", sample.substr(0, 30));
             return true;
           },
       .status = 0,
       .errorScreen = false,
       .errorLine = "",
       .reachesMenu = true,
       .onDisk =
           [](const fs::path& d) {
             ASSERT_TRUE(fs::is_regular_file(d / "scores.dat"));
             EXPECT_EQ(fs::file_size(d / "scores.dat"), 200u);
           }},
      {.name = "500 random bytes",
       .setup =
           [](const fs::path& d, Locks&) {
             writeBytes(d / "scores.dat", noise(500, 3));
             return true;
           },
       .status = 0,
       .errorScreen = false,
       .errorLine = "",
       .reachesMenu = true,
       .onDisk =
           [](const fs::path& d) {
             EXPECT_EQ(readFileBytes(d / "scores.dat").substr(200), noise(500, 3).substr(200));
           }},
      {.name = "a 228-byte file",
       .setup =
           [sample, tail](const fs::path& d, Locks&) {
             writeBytes(d / "scores.dat", sample + tail);
             return true;
           },
       .status = 0,
       .errorScreen = false,
       .errorLine = "",
       .reachesMenu = true,
       .onDisk =
           [sample, tail](const fs::path& d) {
             expectRegularFileOf(d / "scores.dat", 228, sample);
             EXPECT_EQ(readFileBytes(d / "scores.dat").substr(200), tail);
           }},
      {.name = "a link to a table in another folder",
       .setup =
           [sample](const fs::path& d, Locks&) {
             fs::create_directory(d / "shared");
             writeBytes(d / "shared" / "table", sample);
             fs::create_symlink("shared/table", d / "scores.dat");
             return true;
           },
       .status = 0,
       .errorScreen = false,
       .errorLine = "",
       .reachesMenu = true,
       .onDisk =
           [sample](const fs::path& d) {
             ASSERT_TRUE(fs::is_symlink(d / "scores.dat"));
             EXPECT_EQ(fs::read_symlink(d / "scores.dat"), "shared/table");
             expectRegularFileOf(d / "shared" / "table", 200, sample);
           }},
      {.name = "a link to a device",
       .setup =
           [](const fs::path& d, Locks&) {
             fs::create_symlink("/dev/zero", d / "scores.dat");
             return true;
           },
       .status = 1,
       .errorScreen = true,
       .errorLine = "scores.dat: not a regular file",
       .reachesMenu = false,
       .onDisk =
           [](const fs::path& d) {
             ASSERT_TRUE(fs::is_symlink(d / "scores.dat"));
             EXPECT_EQ(fs::read_symlink(d / "scores.dat"), "/dev/zero");
           }},
      {.name = "a FIFO",
       .setup = [](const fs::path& d,
                   Locks&) { return mkfifo((d / "scores.dat").c_str(), 0644) == 0; },
       .status = 1,
       .errorScreen = true,
       .errorLine = "scores.dat: not a regular file",
       .reachesMenu = false,
       .onDisk =
           [](const fs::path& d) {
             EXPECT_EQ(fs::symlink_status(d / "scores.dat").type(), fs::file_type::fifo);
           }},
      {.name = "the save after the table fails",
       .setup =
           [sample](const fs::path& d, Locks&) {
             writeBytes(d / "scores.dat", sample);
             return true;
           },
       .status = 0,
       .errorScreen = false,
       .errorLine = "",
       .reachesMenu = true,
       .onDisk = keptSample,
       .midway =
           [](const fs::path& d, Locks& locks) {
             locks.push_back(std::make_unique<Lock>(d / "scores.dat", fs::perms::owner_read));
           }},
  };
  for (const EndToEndCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    copyDataFiles(dir.path());
    // The runner writes its output into the folder before any lock is set.
    writeBytes(dir.path() / "sim.out", "");
    writeBytes(dir.path() / "sim.err", "");
    Locks locks;
    if (!c.setup(dir.path(), locks)) {
      std::cout << "[ SKIPPED  ] " << c.name << ": cannot be made here\n";
      continue;
    }
    // After the start: the scoreboard from the menu (down three entries), its key, then "exit
    // game" (up from "Play game" wraps to it).
    const std::string scoreboard =
        c.midway ? "key Down\nkey Down\nkey Down\nkey Enter\nwait 1\nkey x\nwait 1\nstate\n" : "";
    std::string midwayReason;
    const SimResult run = runSimInTwoSteps(
        dir.path(), "wait 3\nscores\n", "5: ",
        [&] {
          if (!c.midway) return;
          c.midway(dir.path(), locks);
          midwayReason = locks.empty() || !locks.back()->locked() ? "" : locks.back()->reason();
        },
        scoreboard + "key Up\nkey Enter\nwait 10\n");
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    if (c.midway) {
      if (midwayReason.empty()) {
        std::cout << "[ SKIPPED  ] " << c.name << ": the folder cannot be locked here\n";
        continue;
      }
      // Back to the menu, with one line on the error stream that says why.
      EXPECT_NE(run.out.find("screen: runMainMenu"), std::string::npos) << run.out;
      EXPECT_EQ(run.err, "moldrake: scores.dat: " + midwayReason + "\n");
    } else if (c.errorScreen) {
      EXPECT_NE(run.err.find("Unknown program error code encountered."), std::string::npos)
          << run.err;
      EXPECT_NE(run.err.find(c.errorLine), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(finalTextRow(run.out, 14) == "Thanks for playing MolDrake!", c.reachesMenu)
        << run.out;
    locks.clear();
    c.onDisk(dir.path());
  }
}

}  // namespace

namespace {

// Runs `body` in a child process as the user nobody (group nogroup, and `extraGroup` when not
// 0), and returns whether it passed; the child's failures print there.
bool asNobody(const std::function<bool()>& body, gid_t extraGroup = 0) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int groups = extraGroup != 0 ? 1 : 0;
    if (setgroups(static_cast<std::size_t>(groups), &extraGroup) != 0 || setgid(65534) != 0 ||
        setuid(65534) != 0)
      _exit(2);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file of another owner or group keeps them, and its mode: the new file is given them where
// the saver may (root; a player their own group), else the file is written in place (a player
// may not give a new file another owner).
TEST(ScoreFileFaults, AFileOfAnotherOwnerOrGroupKeepsThem) {
  if (!runningAsRoot()) GTEST_SKIP() << "needs root to give the file another owner and group";
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kNogroup = 65534;
  constexpr gid_t kUsers = 100;
  struct Case {
    const char* what;
    uid_t owner;
    gid_t group;
    bool asPlayer;     // saved by nobody rather than root
    gid_t extraGroup;  // the player's other group
  };
  const std::vector<Case> cases = {
      {"root saves nobody's file", kNobody, kNogroup, false, 0},
      {"root saves its own file of another group", 0, kNogroup, false, 0},
      {"a player saves a shared table of their other group", kNobody, kUsers, true, kUsers},
      {"a player of its group saves root's file", 0, kNogroup, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);  // the player may make files here
    const fs::path file = dir.path() / "scores.dat";
    writeBytes(file, storedSample());
    ASSERT_EQ(chown(file.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(file.c_str(), 0664), 0);
    const auto save = [&] {
      ScopedEnvironment cwd(dir.path());
      TestMachine m;
      loadDefaultScoreTable(m.game);
      mergeScoreFile(m.game);
      enterNewRow(m.game, "NEW");
      return saveScoreFile(m.game);
    };
    EXPECT_TRUE(c.asPlayer ? asNobody(save, c.extraGroup) : save());
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.owner);
    EXPECT_EQ(st.st_gid, c.group);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(readFileBytes(file).substr(0, 20), storedRecord("NEW"));
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"scores.dat"});
  }
}

}  // namespace
