// The start-up's check of the four data files, end to end: what counts as present, and that the
// check and the loaders take the same entry when names differ only in case.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/sim_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const char* const kDataFiles[] = {"BLOCKS.PIC", "SCREEN.PIC", "FONT.DAT", "INSTRUCT.PIC"};

// Starts the game and leaves through "exit game".
const char* const kStartAndLeave = "wait 3\nkey Up\nkey Enter\nwait 10\n";

#if !defined(_WIN32)  // FIFOs, devices and symbolic links: POSIX's
TEST(DataFileCheck, AnythingButARegularFileCountsAsMissing) {
  struct Kind {
    const char* name;
    std::function<bool(const fs::path& file)> make;
  };
  const std::vector<Kind> kinds = {
      {"a directory", [](const fs::path& f) { return fs::create_directory(f); }},
      {"a FIFO", [](const fs::path& f) { return mkfifo(f.c_str(), 0644) == 0; }},
      {"a link to a device",
       [](const fs::path& f) {
         fs::create_symlink("/dev/zero", f);
         return true;
       }},
      {"a link to a directory",
       [](const fs::path& f) {
         fs::create_symlink(".", f);
         return true;
       }},
      {"a link to nothing",
       [](const fs::path& f) {
         fs::create_symlink("gone", f);
         return true;
       }},
  };
  for (const Kind& kind : kinds) {
    for (const char* file : kDataFiles) {
      SCOPED_TRACE(std::string(kind.name) + " as " + file);
      TempDir dir;
      copyDataFiles(dir.path());
      fs::remove(dir.path() / file);
      ASSERT_TRUE(kind.make(dir.path() / file));
      const SimResult run = runSim(dir.path(), kStartAndLeave);
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_EQ(run.err.rfind("moldrake: the default directory MUST contain", 0), 0u) << run.err;
      EXPECT_EQ(run.out.find("screen: "), std::string::npos);
      EXPECT_EQ(finalTextRow(run.out, 12), "") << "the screen is cleared at the end";
      EXPECT_FALSE(fs::exists(dir.path() / "scores.dat")) << "the start stopped at the check";
    }
  }
}
#endif

// The check asks for "FONT.DAT" and the font loader for "font.Dat"; both must reach the file
// that works, here the first in byte order, while the other entry would stop the start.
TEST(DataFileCheck, TheCheckAndTheLoadersTakeTheSameOfTwoNamesThatDifferInCase) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows folder is case-insensitive: FONT.DAT and font.dat cannot stand "
                  "side by side";
#endif
  struct Case {
    const char* taken;    // holds the real data file
    const char* ignored;  // an empty file, which no loader accepts
  };
  const std::vector<Case> cases = {
      {"FONT.DAT", "font.dat"},     {"FONT.DAT", "font.Dat"},     {"Font.dat", "font.dat"},
      {"SCREEN.PIC", "screen.pic"}, {"BLOCKS.PIC", "blocks.PIC"}, {"INSTRUCT.PIC", "instruct.pic"},
      {"SCORES.DAT", "scores.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.taken) + " beside " + c.ignored);
    TempDir dir;
    copyDataFiles(dir.path());
    std::string real;
    for (const char* file : kDataFiles) {
      if (strcasecmp(file, c.taken) == 0) {
        fs::rename(dir.path() / file, dir.path() / c.taken);
        real = c.taken;
      }
    }
    std::ofstream(dir.path() / c.ignored) << "";
    if (real.empty()) std::ofstream(dir.path() / c.taken) << "";  // a score file to be filled
    const SimResult run = runSim(dir.path(), kStartAndLeave);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(finalTextRow(run.out, 14), "Thanks for playing MolDrake!");
    EXPECT_EQ(fs::file_size(dir.path() / c.ignored), 0u) << "left alone";
    if (real.empty()) {
      EXPECT_EQ(fs::file_size(dir.path() / c.taken), 200u);
    }
  }
}

}  // namespace
