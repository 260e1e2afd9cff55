// How a data file's name finds its entry in the working directory, and which entries open.
#include "platform/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

TEST(ResolveDataFile, EverySpellingOfANameReachesTheSameEntry) {
  struct Case {
    std::vector<std::string> entries;
    std::vector<std::string> asked;  // every one of these reaches `reached`
    std::string reached;
  };
  const std::vector<Case> cases = {
      {{"FONT.DAT"}, {"FONT.DAT", "font.Dat", "font.dat"}, "FONT.DAT"},
      {{"font.dat"}, {"FONT.DAT", "font.Dat"}, "font.dat"},
      // Two entries that differ only in case: the first in byte order, whichever spelling asks,
      // even the other entry's own.
      {{"font.dat", "FONT.DAT"}, {"FONT.DAT", "font.Dat", "font.dat"}, "FONT.DAT"},
      {{"font.dat", "Font.dat", "font.Dat"}, {"FONT.DAT", "font.Dat", "font.dat"}, "Font.dat"},
      // Only ASCII letters fold; other bytes must be equal.
      {{"FONT.DAT_", "FONT.DA"}, {"font.dat"}, "font.dat"},
      {{}, {"scores.dat"}, "scores.dat"},  // none: the plain name, to fail or be created
  };
  for (const Case& c : cases) {
    TempDir dir;
    ScopedEnvironment cwd(dir.path());
    for (const std::string& entry : c.entries) std::ofstream(entry) << entry;
    for (const std::string& asked : c.asked) {
      SCOPED_TRACE(asked + " among " + std::to_string(c.entries.size()) + " entries");
      EXPECT_EQ(resolveDataFile(asked), fs::path(c.reached));
    }
  }
}

TEST(ResolveDataFile, ANameWithAFolderIsRefused) {
  for (const char* name : {"", ".", "..", "data/FONT.DAT", "/etc/passwd", "..\\FONT.DAT"}) {
    EXPECT_THROW(resolveDataFile(name), std::invalid_argument) << name;
  }
}

TEST(DataFileReader, OnlyARegularFileOpensAndNothingElseIsWaitedOn) {
  TempDir dir;
  ScopedEnvironment cwd(dir.path());
  std::ofstream("plain") << "bytes";
  fs::create_symlink("plain", "link");
  fs::create_directory("folder");
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  fs::create_symlink("/dev/zero", "device");
  fs::create_symlink("gone", "dangling");
  alarm(20);  // a FIFO opened for a blocking read would hang here
  EXPECT_EQ(DataFileReader("PLAIN").readAll(), "bytes");
  EXPECT_EQ(DataFileReader("link").readAll(), "bytes");
  struct Refused {
    const char* name;
    const char* reason;
  };
  for (const Refused& r :
       {Refused{"folder", "folder: Is a directory"}, Refused{"fifo", "fifo: not a regular file"},
        Refused{"DEVICE", "DEVICE: not a regular file"},
        Refused{"dangling", "dangling: No such file or directory"},
        Refused{"absent", "absent: No such file or directory"}}) {
    try {
      DataFileReader reader(r.name);
      ADD_FAILURE() << r.name << " opened";
    } catch (const DataFileError& e) {
      EXPECT_STREQ(e.what(), r.reason);
    }
  }
  alarm(0);
}

}  // namespace
