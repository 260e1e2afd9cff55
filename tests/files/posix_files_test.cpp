// The POSIX file store of the devices: its answers, its folders, and the score file's update:
// the start of the old file rewritten under its lock, the bytes on the disk before the rename. The
// refusals of links, FIFOs and full disks are run end to end in tests/scores and tests/shell.
#include "files/posix_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

void writeBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// An update that writes `head` and keeps in `seen` the bytes it was given.
FileAnswer update(const PosixFiles& files, const std::string& head, std::string* seen = nullptr) {
  return files.updateScoreFile("scores.dat", [&](std::string_view now) {
    if (seen != nullptr) *seen = std::string(now);
    return head;
  });
}

// The folder's entries, by name.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PosixFiles, EachOperationAnswersWithTheNameAsSpeltTheBytesOrTheReason) {
  TempDir dir;
  ScopedEnvironment cwd(dir.path());
  writeBytes("FONT.DAT", "glyphs");
  writeBytes("font.dat", "other");
  writeBytes("Scores.dat", "table");
  fs::create_directory("SCREEN.PIC");
  ASSERT_EQ(mkfifo("blocks.pic", 0644), 0);
  fs::create_symlink("gone", "INSTRUCT.PIC");
  fs::create_symlink("FONT.DAT", "LINK.DAT");
  fs::create_symlink("/dev/zero", "DEVICE.DAT");
  const PosixFiles files;
  alarm(20);  // a FIFO opened for a blocking read would hang here

  struct Case {
    const char* what;
    FileAnswer got;
    FileAnswer expected;
  };
  const std::vector<Case> cases = {
      {.what = "a read",
       .got = files.readDataFile("font.Dat"),
       .expected = {"FONT.DAT", "glyphs", "", false}},
      {.what = "a check reads nothing",
       .got = files.findDataFile("FONT.dat"),
       .expected = {"FONT.DAT", "", "", false}},
      {.what = "a link to a file",
       .got = files.readDataFile("link.dat"),
       .expected = {"LINK.DAT", "glyphs", "", false}},
      {.what = "a link to a device",
       .got = files.readDataFile("device.dat"),
       .expected = {"DEVICE.DAT", "", "not a regular file", false}},
      {.what = "a directory",
       .got = files.readDataFile("screen.pic"),
       .expected = {"SCREEN.PIC", "", "Is a directory", false}},
      {.what = "a FIFO",
       .got = files.findDataFile("BLOCKS.PIC"),
       .expected = {"blocks.pic", "", "not a regular file", false}},
      {.what = "a link to nothing",
       .got = files.readDataFile("instruct.pic"),
       .expected = {"INSTRUCT.PIC", "", "No such file or directory", true}},
      {.what = "no entry",
       .got = files.readDataFile("NONE.DAT"),
       .expected = {"NONE.DAT", "", "No such file or directory", true}},
      {.what = "the score file",
       .got = update(files, ""),
       .expected = {"Scores.dat", "", "", false}},
  };
  alarm(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got.name, c.expected.name);
    EXPECT_EQ(c.got.bytes, c.expected.bytes);
    EXPECT_EQ(c.got.error, c.expected.error);
    EXPECT_EQ(c.got.missing, c.expected.missing);
    EXPECT_EQ(c.got.ok(), c.expected.error.empty());
  }
}

// The data folder and the score folder are each the store's own, apart from the working
// directory and from each other.
TEST(PosixFiles, DataAndScoresAreKeptInTheFoldersGiven) {
  TempDir dir;
  ScopedEnvironment cwd(dir.path());
  fs::create_directories("share/data");
  fs::create_directory("keep");
  writeBytes("share/data/FONT.DAT", "from the data folder");
  writeBytes("FONT.DAT", "from the working directory");
  writeBytes("scores.dat", "not this one");
  const PosixFiles files("share/data", dir.path() / "keep");

  EXPECT_EQ(files.readDataFile("font.dat").bytes, "from the data folder");
  EXPECT_TRUE(files.findDataFile("FONT.DAT").ok());
  EXPECT_TRUE(files.findDataFile("SCREEN.PIC").missing);
  std::string seen = "unread";
  EXPECT_TRUE(update(files, "new table", &seen).ok());
  EXPECT_EQ(seen, "") << "a missing file reads as no bytes";
  EXPECT_EQ(readFileBytes("keep/scores.dat"), "new table");
  EXPECT_EQ(readFileBytes("scores.dat"), "not this one");
  EXPECT_EQ(entries("keep"), std::vector<std::string>{"scores.dat"}) << "nothing left beside it";
  EXPECT_TRUE(update(PosixFiles("share/data", "keep"), "NEW", &seen).ok());
  EXPECT_EQ(seen, "new table") << "a relative folder is taken from the working directory";
  EXPECT_EQ(readFileBytes("keep/scores.dat"), "NEW table");
}

// A score file given by name is that file alone, whatever the game asks for and whatever the folder
// holds beside it.
TEST(PosixFiles, AScoreFileGivenByNameIsThatFile) {
  TempDir dir;
  ScopedEnvironment cwd(dir.path());
  writeBytes("scores.dat", "not this one");
  FilePlaces places;
  places.scoresName = "table.bin";
  const PosixFiles files(places);
  std::string seen = "unread";
  ASSERT_TRUE(update(files, "new table", &seen).ok());
  EXPECT_EQ(seen, "");
  EXPECT_EQ(readFileBytes("table.bin"), "new table");
  ASSERT_TRUE(update(files, "newer table", &seen).ok());
  EXPECT_EQ(seen, "new table");
  EXPECT_EQ(readFileBytes("scores.dat"), "not this one");
}

// Away from the working directory the score folder is the user's own, made at the first update
// (private, with any missing parents), and a failed answer says where the file was looked for.
TEST(PosixFiles, AScoreFolderIsMadeAtTheFirstWriteAndFailuresSayWhere) {
  TempDir dir;
  ScopedEnvironment cwd(dir.path());
  FilePlaces places;
  places.dataFolder = "art";
  places.scoresFolder = dir.path() / "home/.local/share/moldrake";
  places.dataNote = "looked in here, then art";
  places.scoresNote = "in the home";
  const PosixFiles files(places);

  const FileAnswer noData = files.readDataFile("FONT.DAT");
  EXPECT_EQ(noData.error, "No such file or directory; looked in here, then art");
  EXPECT_TRUE(noData.missing);
  EXPECT_EQ(files.findDataFile("FONT.DAT").error, noData.error);
  EXPECT_FALSE(fs::exists("home")) << "reading the data makes no folder";

  ASSERT_TRUE(update(files, "table").ok());
  EXPECT_EQ(readFileBytes(places.scoresFolder / "scores.dat"), "table");
  for (const char* folder :
       {"home", "home/.local", "home/.local/share", "home/.local/share/moldrake"}) {
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
  }

  fs::permissions(dir.path() / "home", fs::perms::owner_read | fs::perms::owner_exec);
  places.scoresFolder = dir.path() / "home/other";
  const FileAnswer refused = update(PosixFiles(places), "table");
  fs::permissions(dir.path() / "home", fs::perms::owner_all);
  if (geteuid() != 0) {
    EXPECT_EQ(refused.error, "Permission denied; in the home");
  }
  const fs::path made = dir.path() / "home/.local/share/moldrake/scores.dat";
  fs::remove(made);
  fs::create_directory(made);
  EXPECT_EQ(update(files, "table").error, "Is a directory; in the home");
  EXPECT_EQ(PosixFiles().readDataFile("FONT.DAT").error, "No such file or directory")
      << "no note, no addition";
}

// The new file is the head written over the start of the old one: what lay past the head stays,
// whether the head is shorter than the old file or longer.
TEST(PosixFiles, TheScoreFileTakesTheHeadAndKeepsWhatLayPastIt) {
  struct Case {
    std::string old;  // "-" for no file
    std::string head;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {.old = "-", .head = "ten", .expected = "ten"},
      {.old = "", .head = "ten", .expected = "ten"},
      {.old = "abcdef", .head = "XY", .expected = "XYcdef"},
      {.old = "abc", .head = "WXYZ", .expected = "WXYZ"},
      {.old = "abcd", .head = "WXYZ", .expected = "WXYZ"},
      {.old = std::string(70000, 'o') + "tail",
       .head = std::string(70000, 'h'),
       .expected = std::string(70000, 'h') + "tail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old.substr(0, 8) + " / " + c.head.substr(0, 8));
    TempDir dir;
    ScopedEnvironment cwd(dir.path());
    if (c.old != "-") {
      writeBytes("scores.dat", c.old);
      fs::permissions("scores.dat",
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    std::string seen;
    const FileAnswer answer = update(PosixFiles(), c.head, &seen);
    EXPECT_TRUE(answer.ok()) << answer.error;
    EXPECT_EQ(answer.name, "scores.dat");
    EXPECT_EQ(seen, c.old == "-" ? "" : c.old);
    EXPECT_EQ(readFileBytes("scores.dat"), c.expected);
    if (c.old != "-") {
      EXPECT_EQ(fs::status("scores.dat").permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
          << "the mode is kept";
    }
    EXPECT_EQ(entries("."), std::vector<std::string>{"scores.dat"}) << "nothing left beside it";
  }
}

// The calls that decide what reaches the disk, logged in order with the file each was made on:
// "write NAME", "fsync NAME", "rename FROM TO" (names as the folder spells them).
class TracedCalls : public FileSystemCalls {
 public:
  ssize_t pwrite(int fd, const void* bytes, std::size_t size, off_t offset) const override {
    log_.push_back("write " + nameOf(fd));
    return FileSystemCalls::pwrite(fd, bytes, size, offset);
  }
  int fsync(int fd) const override {
    log_.push_back("fsync " + nameOf(fd));
    return FileSystemCalls::fsync(fd);
  }
  int rename(const char* from, const char* to) const override {
    log_.push_back("rename " + fs::path(from).filename().string() + " " +
                   fs::path(to).filename().string());
    return FileSystemCalls::rename(from, to);
  }
  const std::vector<std::string>& log() const { return log_; }

 private:
  static std::string nameOf(int fd) {
    std::error_code ec;
    const fs::path at = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    return ec ? "?" : at.filename().string();
  }
  mutable std::vector<std::string> log_;
};

// The new table is on the disk before it takes the file's name (else a power loss could leave
// the name on an empty file), and the folder after; written in place, it is synced too.
TEST(PosixFiles, TheTableReachesTheDiskBeforeTheRename) {
  TempDir dir;
  ScopedEnvironment cwd(dir.path());
  if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc to name the descriptors";
  const std::string folder = dir.path().filename().string();
  {
    writeBytes("scores.dat", "old table");
    const TracedCalls calls;
    ASSERT_TRUE(update(PosixFiles(FilePlaces{}, calls), "NEW").ok());
    EXPECT_EQ(readFileBytes("scores.dat"), "NEW table");
    const std::vector<std::string>& log = calls.log();
    ASSERT_EQ(log.size(), 4u) << ::testing::PrintToString(log);
    const std::string fresh = log[0].substr(6);
    EXPECT_EQ(fresh.rfind("scores.dat.", 0), 0u) << fresh;
    EXPECT_NE(fresh, "scores.dat.new") << "a name of its own, never a fixed one";
    EXPECT_EQ(log,
              (std::vector<std::string>{"write " + fresh, "fsync " + fresh,
                                        "rename " + fresh + " scores.dat", "fsync " + folder}));
  }
  {
    // A second name for the file: written in place, so both names keep seeing it.
    fs::create_hard_link("scores.dat", "other.dat");
    const TracedCalls calls;
    ASSERT_TRUE(update(PosixFiles(FilePlaces{}, calls), "ONE").ok());
    EXPECT_EQ(readFileBytes("other.dat"), "ONE table");
    EXPECT_EQ(calls.log(), (std::vector<std::string>{"write scores.dat", "fsync scores.dat"}));
  }
}

// A call that fails as a bad disk does: the read of the table, or the rename of the new one.
class FailingCall : public FileSystemCalls {
 public:
  enum Which { kRead, kRename };
  explicit FailingCall(Which which) : which_(which) {}
  ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset) const override {
    if (which_ == kRead) return fail();
    return FileSystemCalls::pread(fd, buffer, size, offset);
  }
  int rename(const char* from, const char* to) const override {
    if (which_ == kRename) return fail();
    return FileSystemCalls::rename(from, to);
  }

 private:
  static int fail() {
    errno = EIO;
    return -1;
  }
  Which which_;
};

// A table that could not be read is not known, so nothing may be written over it; a new table
// that could not take the file's name is no save. Either way the update fails, the old file
// stays, and nothing is left beside it, save after save.
TEST(PosixFiles, AFailedReadOrRenameFailsTheUpdateAndKeepsTheOldFile) {
  for (const FailingCall::Which which : {FailingCall::kRead, FailingCall::kRename}) {
    SCOPED_TRACE(which == FailingCall::kRead ? "the read" : "the rename");
    TempDir dir;
    ScopedEnvironment cwd(dir.path());
    writeBytes("scores.dat", "old table");
    const FailingCall calls(which);
    const PosixFiles files(FilePlaces{}, calls);
    for (int save = 1; save <= 2; ++save) {
      SCOPED_TRACE("save " + std::to_string(save));
      bool updated = false;
      const FileAnswer answer = files.updateScoreFile("scores.dat", [&](std::string_view) {
        updated = true;
        return std::string("NEW");
      });
      EXPECT_EQ(answer.error, "Input/output error");
      EXPECT_EQ(updated, which == FailingCall::kRename);
      EXPECT_EQ(readFileBytes("scores.dat"), "old table");
      EXPECT_EQ(entries("."), std::vector<std::string>{"scores.dat"});
    }
  }
}

bool lockedByAnother(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return locked;
}

// The update holds the file's lock from the read to the write; one that waited while another
// copy replaced the file reads the file that then has the name, not the one it waited on.
TEST(PosixFiles, TheUpdateHoldsTheLockAndFollowsAReplacement) {
  TempDir dir;
  ScopedEnvironment cwd(dir.path());
  writeBytes("scores.dat", "old table");
  bool heldDuringUpdate = false;
  ASSERT_TRUE(PosixFiles()
                  .updateScoreFile("scores.dat",
                                   [&](std::string_view) {
                                     heldDuringUpdate = lockedByAnother(dir.path() / "scores.dat");
                                     return std::string("OLD");
                                   })
                  .ok());
  EXPECT_TRUE(heldDuringUpdate);
  EXPECT_FALSE(lockedByAnother("scores.dat")) << "and lets it go";

  const int held = ::open("scores.dat", O_RDWR | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  PosixFiles files;
  PosixFiles::LockWait wait;
  wait.limit = std::chrono::minutes(1);
  int asked = 0;
  // Asked while the update waits: the other copy's replacement, then its unlock.
  wait.stopWaiting = [&] {
    if (++asked == 1) {
      writeBytes("scores.dat.mine", "AAA table");
      EXPECT_EQ(::rename("scores.dat.mine", "scores.dat"), 0);
      ::close(held);
    }
    return false;
  };
  std::vector<std::string> said;
  wait.report = [&](const std::string& line) { said.push_back(line); };
  files.setLockWait(wait);
  std::string seen;
  ASSERT_TRUE(update(files, "B", &seen).ok());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(seen, "AAA table");
  EXPECT_TRUE(said.empty()) << said[0];
  EXPECT_EQ(readFileBytes("scores.dat"), "BAA table");
}

}  // namespace

namespace {

// A lock another process keeps is waited on for a while only, then the update goes on unlocked
// with one line said; a close or a signal (stopWaiting) ends the wait at once.
TEST(PosixFiles, ALockKeptByAnotherIsWaitedOnForAWhileOnly) {
  struct Case {
    const char* what;
    std::chrono::milliseconds limit;
    bool stopAsked;  // stopWaiting answers true
  };
  const std::vector<Case> cases = {
      {"the holder outlasts the wait", std::chrono::milliseconds(100), false},
      {"a close ends the wait", std::chrono::minutes(1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ScopedEnvironment cwd(dir.path());
    writeBytes("scores.dat", "old table");
    const int held = ::open("scores.dat", O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    PosixFiles files;
    PosixFiles::LockWait wait;
    wait.limit = c.limit;
    int asked = 0;
    wait.stopWaiting = [&] {
      ++asked;
      return c.stopAsked;
    };
    std::vector<std::string> said;
    wait.report = [&](const std::string& line) { said.push_back(line); };
    files.setLockWait(wait);
    const auto start = std::chrono::steady_clock::now();
    const FileAnswer answer = update(files, "NEW");
    const auto took = std::chrono::steady_clock::now() - start;
    ::close(held);
    EXPECT_TRUE(answer.ok()) << answer.error;
    EXPECT_EQ(readFileBytes("scores.dat"), "NEW table");
    EXPECT_GE(asked, 1);
    if (c.stopAsked) {
      EXPECT_EQ(asked, 1);
      EXPECT_LT(took, c.limit) << "the close did not end the wait";
    } else {
      EXPECT_GE(took, c.limit);
    }
    EXPECT_EQ(said, std::vector<std::string>{"moldrake: scores.dat: locked by another process; "
                                             "going on without the lock"});
    EXPECT_EQ(entries("."), std::vector<std::string>{"scores.dat"});
  }
}

}  // namespace
