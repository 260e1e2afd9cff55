// The runner's command line reaches it whole whatever the names hold: a --data folder and a
// --scores file named outside ASCII (on Windows, outside the ANSI code page, which the narrow
// argv and calls cannot spell).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/utf8_path.h"
#include "support/sim_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kCyrillic = "\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0";  // Дима

TEST(SimNames, ADataFolderAndAScoreFileNamedOutsideAsciiAreTaken) {
  TempDir dir;
  const fs::path data = dir.path() / pathFromUtf8(kCyrillic + " data");
  fs::create_directories(data);
  copyDataFiles(data);
  const fs::path scores = dir.path() / pathFromUtf8(kCyrillic) / "scores.dat";
  const SimResult r =
      runSim(dir.path(), "wait 3\nstate\n", {"--data", data.string(), "--scores", scores.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("screen: runMainMenu"), std::string::npos) << r.out;
  ASSERT_TRUE(fs::exists(scores)) << "the start's merge writes the table";
  EXPECT_EQ(fs::file_size(scores), 200u);
}

}  // namespace
