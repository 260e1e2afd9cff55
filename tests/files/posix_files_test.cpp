// The POSIX file store of the devices: its answers, its folders, and the score file's replacement
// of the start of the old file. The refusals of links, FIFOs and full disks are run end to end in
// tests/scores and tests/shell.
#include "files/posix_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
      {"a read", files.readDataFile("font.Dat"), {"FONT.DAT", "glyphs", "", false}},
      {"a check reads nothing", files.findDataFile("FONT.dat"), {"FONT.DAT", "", "", false}},
      {"a link to a file", files.readDataFile("link.dat"), {"LINK.DAT", "glyphs", "", false}},
      {"a link to a device",
       files.readDataFile("device.dat"),
       {"DEVICE.DAT", "", "not a regular file", false}},
      {"a directory",
       files.readDataFile("screen.pic"),
       {"SCREEN.PIC", "", "Is a directory", false}},
      {"a FIFO", files.findDataFile("BLOCKS.PIC"), {"blocks.pic", "", "not a regular file", false}},
      {"a link to nothing",
       files.readDataFile("instruct.pic"),
       {"INSTRUCT.PIC", "", "No such file or directory", true}},
      {"no entry",
       files.readDataFile("NONE.DAT"),
       {"NONE.DAT", "", "No such file or directory", true}},
      {"the score file", files.readScoreFile("scores.dat"), {"Scores.dat", "table", "", false}},
      {"no score file",
       PosixFiles(".", "elsewhere").readScoreFile("scores.dat"),
       {"scores.dat", "", "No such file or directory", true}},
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
  EXPECT_TRUE(files.readScoreFile("scores.dat").missing);
  EXPECT_TRUE(files.replaceScoreFile("scores.dat", "new table").ok());
  EXPECT_EQ(readFileBytes("keep/scores.dat"), "new table");
  EXPECT_EQ(files.readScoreFile("SCORES.DAT").bytes, "new table");
  EXPECT_EQ(readFileBytes("scores.dat"), "not this one");
  EXPECT_FALSE(fs::exists("keep/scores.dat.new"));
  EXPECT_TRUE(files.readScoreFile("scores.dat").ok());
  EXPECT_FALSE(PosixFiles("share/data", "keep").readScoreFile("scores.dat").missing)
      << "a relative folder is taken from the working directory";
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
  EXPECT_TRUE(files.readScoreFile("scores.dat").missing);
  ASSERT_TRUE(files.replaceScoreFile("scores.dat", "new table").ok());
  EXPECT_EQ(readFileBytes("table.bin"), "new table");
  EXPECT_EQ(files.readScoreFile("scores.dat").bytes, "new table");
  EXPECT_EQ(readFileBytes("scores.dat"), "not this one");
}

// Away from the working directory the score folder is the user's own, made at the first write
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
  const FileAnswer noTable = files.readScoreFile("scores.dat");
  EXPECT_EQ(noTable.error, "No such file or directory; in the home");
  EXPECT_TRUE(noTable.missing);
  EXPECT_FALSE(fs::exists("home")) << "reading makes no folder";

  ASSERT_TRUE(files.replaceScoreFile("scores.dat", "table").ok());
  EXPECT_EQ(readFileBytes(places.scoresFolder / "scores.dat"), "table");
  for (const char* folder :
       {"home", "home/.local", "home/.local/share", "home/.local/share/moldrake"}) {
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
  }

  fs::permissions(dir.path() / "home", fs::perms::owner_read | fs::perms::owner_exec);
  places.scoresFolder = dir.path() / "home/other";
  const FileAnswer refused = PosixFiles(places).replaceScoreFile("scores.dat", "table");
  fs::permissions(dir.path() / "home", fs::perms::owner_all);
  if (geteuid() != 0) {
    EXPECT_EQ(refused.error, "Permission denied; in the home");
  }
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
      {"-", "ten", "ten"},
      {"", "ten", "ten"},
      {"abcdef", "XY", "XYcdef"},
      {"abc", "WXYZ", "WXYZ"},
      {"abcd", "WXYZ", "WXYZ"},
      {std::string(70000, 'o') + "tail", std::string(70000, 'h'), std::string(70000, 'h') + "tail"},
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
    const FileAnswer answer = PosixFiles().replaceScoreFile("scores.dat", c.head);
    EXPECT_TRUE(answer.ok()) << answer.error;
    EXPECT_EQ(answer.name, "scores.dat");
    EXPECT_EQ(readFileBytes("scores.dat"), c.expected);
    if (c.old != "-") {
      EXPECT_EQ(fs::status("scores.dat").permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
          << "the mode is kept";
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status("scores.dat.new")));
  }
}

}  // namespace
