// Copies of the game sharing one scores.dat, end to end: real runner processes in one folder,
// driven line by line through their standard input, so that the test chooses the interleaving.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/condition_wait.h"
#include "support/score_records.h"
#include "support/sim_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// One runner in `folder`, its script fed as the test goes; its output read through a pipe as it
// comes, its standard error kept in err.ID. A runner not ended after two minutes is killed, so a
// copy that hangs fails the case.
class DrivenRunner {
 public:
  DrivenRunner(const fs::path& folder, const std::string& id) : err_(folder / ("err." + id)) {
    // Close-on-exec, so that no other runner holds this one's input open, nor its output: the
    // output's end is then this runner's end.
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      return;
    }
    const std::string command = "exec timeout -s KILL 120 '" + simBinary().string() +
                                "' --seed 1 - 2> '" + err_.string() + "'";
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      if (chdir(folder.c_str()) != 0) _exit(127);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~DrivenRunner() {
    if (in_ >= 0) close(in_);
    // A runner still writing then ends on the closed pipe rather than wait for a reader.
    if (out_ >= 0) close(out_);
    if (pid_ > 0 && status_ == kRunning) waitpid(pid_, nullptr, 0);
  }
  DrivenRunner(const DrivenRunner&) = delete;
  DrivenRunner& operator=(const DrivenRunner&) = delete;

  void send(const std::string& lines) const {
    if (write(in_, lines.data(), lines.size()) < 0) return;  // it ended: the checks say so
  }
  // Waits until the output holds `text` `count` times, or the runner ends; whether it does.
  bool waitFor(const std::string& text, int count = 1) {
    const Deadline until = deadlineIn(std::chrono::seconds(60));
    while (occurrences(output_, text) < count) {
      if (!readSome(until)) return false;
    }
    return true;
  }
  // Ends the script and waits for the runner: its exit status (-1 when killed).
  int finish() {
    if (in_ >= 0) close(in_);
    in_ = -1;
    // All it writes is read first, so that it never waits on a full pipe.
    while (readSome(deadlineIn(std::chrono::seconds(130)))) {
    }
    if (status_ == kRunning) {
      int raw = 0;
      waitpid(pid_, &raw, 0);
      record(raw);
    }
    return status_;
  }
  std::string err() const { return readFileBytes(err_); }
  std::string out() const { return output_; }

 private:
  static constexpr int kRunning = -2;
  static int occurrences(const std::string& in, const std::string& text) {
    int n = 0;
    for (std::size_t at = in.find(text); at != std::string::npos; at = in.find(text, at + 1)) ++n;
    return n;
  }
  // Waits for more output and adds it: false at its end (the runner has ended) or the deadline.
  bool readSome(Deadline until) {
    if (out_ < 0) return false;
    pollfd more{out_, POLLIN, 0};
    if (pollUntil(&more, 1, until) <= 0) return false;
    char bytes[4096];
    const ssize_t got = read(out_, bytes, sizeof bytes);
    if (got > 0) {
      output_.append(bytes, static_cast<std::size_t>(got));
      return true;
    }
    if (got < 0 && errno == EINTR) return true;
    close(out_);
    out_ = -1;
    return false;
  }
  void record(int raw) {
    status_ = WIFEXITED(raw) && WEXITSTATUS(raw) < 124 ? WEXITSTATUS(raw) : -1;
  }

  fs::path err_;
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string output_;
  int status_ = kRunning;
};

// A folder with the data files and a table of five rows of 0, so that any score enters it.
struct SharedFolder {
  TempDir dir;
  SharedFolder() {
    copyDataFiles(dir.path());
    std::ofstream(dir.path() / "scores.dat", std::ios::binary)
        << storedTable(std::vector<StoredRow>(5, {"-", "0"}));
    std::signal(SIGPIPE, SIG_IGN);  // a runner may end before it has read its whole script
  }
  ~SharedFolder() { std::signal(SIGPIPE, SIG_DFL); }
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
    EXPECT_FALSE(name.rfind("scores.dat.", 0) == 0) << name << " left beside the table";
  }
}

}  // namespace
