// Copies of the game sharing one scores.dat, end to end: real runner processes in one folder,
// driven line by line through their standard input, so that the test chooses the interleaving.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/driven_runner.h"
#include "support/score_records.h"
#include "support/sim_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A folder with the data files and a table of five rows of 0, so that any score enters it.
struct SharedFolder {
  TempDir dir;
  SharedFolder() {
    copyDataFiles(dir.path());
    std::ofstream(dir.path() / "scores.dat", std::ios::binary)
        << storedTable(std::vector<StoredRow>(5, {"-", "0"}));
    ignoreBrokenPipes(true);  // a runner may end before it has read its whole script
  }
  ~SharedFolder() { ignoreBrokenPipes(false); }
  // The names the table on disk holds, as the game reads them.
  std::vector<std::string> names() const {
    const std::vector<std::string> texts = storedTexts(readFileBytes(dir.path() / "scores.dat"));
    std::vector<std::string> out;
    for (std::size_t r = 0; r < 5 && 2 * r < texts.size(); ++r) out.push_back(texts[2 * r]);
    return out;
  }
};

// From the start: a game of `drops` fast-dropped shapes, ended with Esc; the new score's name
// entry then waits. `state` marks the point reached.
std::string playToTheNameEntry(int drops) {
  std::string script = "wait 3\nkey Enter\nwait 1\n";
  for (int i = 0; i < drops; ++i) script += "hold LeftShift\nwait 1\nrelease LeftShift\nwait 0.5\n";
  return script + "key Esc\nwait 2\nstate\n";
}

// The name, Enter, the table's key: the save; then the menu.
std::string enterName(const std::string& name) {
  return "type " + name + "\nkey Enter\nwait 0.5\nkey x\nwait 1\nstate\n";
}

// Every copy reaches its name entry before any saves, and they save in the reverse order: the
// last to save read the table first, so it must not write back the table it read then.
TEST(SharedScoreFile, CopiesSavingInAnyOrderKeepEveryNewScore) {
  struct Case {
    std::vector<std::string> names;  // in the order they reach the name entry
    std::vector<int> saveOrder;      // indexes into names
  };
  const std::vector<Case> cases = {
      {{"ALPHA", "BETA"}, {1, 0}},
      {{"A", "B", "C", "D", "E"}, {4, 3, 2, 1, 0}},
      {{"A", "B", "C", "D", "E"}, {2, 0, 4, 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.names) + " saving " +
                 ::testing::PrintToString(c.saveOrder));
    SharedFolder folder;
    std::vector<std::unique_ptr<DrivenRunner>> runners;
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      runners.push_back(std::make_unique<DrivenRunner>(folder.dir.path(), c.names[i]));
      runners.back()->send(playToTheNameEntry(static_cast<int>(i) + 1));
      ASSERT_TRUE(runners.back()->waitFor("screen: showScoreTable")) << runners.back()->out();
    }
    for (const int i : c.saveOrder) {
      DrivenRunner& runner = *runners[static_cast<std::size_t>(i)];
      runner.send(enterName(c.names[static_cast<std::size_t>(i)]));
      ASSERT_TRUE(runner.waitFor("screen: runMainMenu")) << runner.out();
    }
    for (auto& runner : runners) {
      EXPECT_EQ(runner->finish(), 0);
      EXPECT_EQ(runner->err(), "");
    }
    std::vector<std::string> kept = folder.names();
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> expected = c.names;
    expected.resize(5, "-");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);
  }
}

// Twenty copies started at once, each merging the table at its start: every one starts, and
// the folder holds the one table and nothing beside it.
TEST(SharedScoreFile, TwentyCopiesStartedAtOnceAllStart) {
  SharedFolder folder;
  std::vector<std::unique_ptr<DrivenRunner>> runners;
  for (int i = 0; i < 20; ++i) {
    runners.push_back(std::make_unique<DrivenRunner>(folder.dir.path(), std::to_string(i)));
    runners.back()->send("wait 3\nstate\n");
  }
  for (auto& runner : runners) {
    EXPECT_TRUE(runner->waitFor("screen: runMainMenu")) << runner->out() << runner->err();
    EXPECT_EQ(runner->finish(), 0);
    EXPECT_EQ(runner->err(), "");
  }
  EXPECT_EQ(folder.names(), std::vector<std::string>(5, "-"));
  for (const auto& entry : fs::directory_iterator(folder.dir.path())) {
    const std::string name = entry.path().filename().string();
#ifdef _WIN32
    if (name == "scores.dat.lock") continue;  // Windows' update locks it, and it stays
#endif
    EXPECT_FALSE(name.rfind("scores.dat.", 0) == 0) << name << " left beside the table";
  }
}

}  // namespace
