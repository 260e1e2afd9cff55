/*
 * Runs the board program as a child process and checks how it starts, refuses and stops. Each test
 * builds a command line, starts a child from it and judges the exit status, the text of its two
 * output streams and the port it reports. A wrong command line must give status 2, data files or
 * an address that cannot be had give 1, and a stop by signal gives 0. Listening children ask for
 * port 0 unless a conflict is wanted, so parallel runs do not collide.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include "board_child.h"

#include <chrono>
#include <future>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The program on the stand-ins as a child.
class Child : public BoardChild {
 public:
  // The program path goes in front of the given arguments, so a test lists only options. The
  // worker test uses BoardChild itself, because there taskset has to come before the program.
  explicit Child(std::vector<std::string> args) : BoardChild(withProgram(std::move(args))) {}

 private:
  static std::vector<std::string> withProgram(std::vector<std::string> args) {
    args.insert(args.begin(), MOLDRAKE_BOARD_FAKE);
    return args;
  }
};

// The port 65536 is one past the largest 16-bit port, and ":80" has a port but no address, so both
// fail the same check as a missing port.
TEST(BoardProgram, AWrongCommandLineEndsWithItsReasonAndStatus2) {
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{"--db", "memory:"}, "--listen and --db are both needed"},
      {{"--listen", "127.0.0.1", "--db", "memory:"}, "--listen takes ADDR:PORT"},
      {{"--listen", "127.0.0.1:65536", "--db", "memory:"}, "--listen takes ADDR:PORT"},
      {{"--listen", ":80", "--db", "memory:"}, "--listen takes ADDR:PORT"},
      {{"--listen", "127.0.0.1:0", "--db", "mysql://x", "--data", MOLDRAKE_DATA},
       "--db: not a database URL"},
      {{"--listen", "127.0.0.1:0", "--db", "memory:", "--workers", "0"}, "--workers takes"},
  };
  for (const auto& c : cases) {
    Child child(c.args);
    EXPECT_EQ(child.exitStatus(), 2);
    // Waiting for a newline before searching errText keeps the check from running on half a
    // message.
    child.waitFor(true, "\n");
    EXPECT_NE(child.errText.find(c.reason), std::string::npos) << child.errText;
  }
}

TEST(BoardProgram, AnAddressThatCannotBeHadOrNoDataFilesEndWithStatus1) {
  Child missing({"--listen", "127.0.0.1:0", "--db", "memory:", "--data", "/nonexistent"});
  EXPECT_EQ(missing.exitStatus(), 1);
  missing.waitFor(true, "\n");
  EXPECT_NE(missing.errText.find("data files"), std::string::npos) << missing.errText;
  Child notLocal({"--listen", "192.0.2.1:8080", "--db", "memory:", "--data", MOLDRAKE_DATA});
  EXPECT_EQ(notLocal.exitStatus(), 1);
  notLocal.waitFor(true, "\n");
  EXPECT_NE(notLocal.errText.find("cannot listen on 192.0.2.1:8080"), std::string::npos);
}

TEST(BoardProgram, APortInUseEndsWithStatus1AndOneLineNamingIt) {
  // Port 0 lets the system pick a free port. The first child stays alive through the test and so
  // keeps holding it.
  Child first({"--listen", "127.0.0.1:0", "--db", "memory:", "--data", MOLDRAKE_DATA});
  const int port = first.port();
  ASSERT_GT(port, 0) << first.outText;
  const std::string address = "127.0.0.1:" + std::to_string(port);
  Child second({"--listen", address, "--db", "memory:", "--data", MOLDRAKE_DATA});
  EXPECT_EQ(second.exitStatus(), 1);
  second.waitFor(true, "\n");
  // rfind with position 0 can match only at the start, which makes this a prefix check.
  EXPECT_EQ(second.errText.rfind("moldrake-board: cannot listen on " + address + ": ", 0), 0u)
      << second.errText;
  EXPECT_NE(second.errText.find("in use"), std::string::npos) << second.errText;
  // The first newline being the last character proves there is exactly one line.
  EXPECT_EQ(second.errText.find('\n'), second.errText.size() - 1) << second.errText;
  EXPECT_EQ(second.outText.find("listening"), std::string::npos);
}

// Workers beyond the CPUs the board may use would hold a tape's memory each while taking turns.
TEST(BoardProgram, ItsWorkersAreTheCpusItMayUseUnlessToldOtherwise) {
  const std::string taskset = programOnPath("taskset");
  if (taskset.empty()) GTEST_SKIP() << "no taskset on PATH (util-linux) to pin the board with";
  cpu_set_t mine;
  // A child inherits this process's CPU mask, so its own count is what an unpinned board must
  // report.
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  const struct {
    std::vector<std::string> before, after;
    std::string reported;
  } cases[] = {
      {{},
       {},
       std::to_string(CPU_COUNT(&mine)) + (CPU_COUNT(&mine) == 1 ? " worker " : " workers ")},
      {{taskset, "-c", "0"}, {}, "1 worker "},
      {{taskset, "-c", "0"}, {"--workers", "3"}, "3 workers "},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.before;
    args.push_back(MOLDRAKE_BOARD_FAKE);
    for (const char* a : {"--listen", "127.0.0.1:0", "--db", "memory:", "--data", MOLDRAKE_DATA})
      args.push_back(a);
    args.insert(args.end(), c.after.begin(), c.after.end());
    BoardChild child(args);
    ASSERT_TRUE(child.waitFor(true, "replaying tapes")) << child.errText;
    // The "memory:, " in front and the space after the word anchor the number: "11 workers" cannot
    // pass for "1 worker ".
    EXPECT_NE(child.errText.find("memory:, " + c.reported), std::string::npos) << child.errText;
  }
}

TEST(BoardProgram, SigtermAnswersTheRequestUnderWayThenEnds0) {
  for (const int sig : {SIGTERM, SIGINT}) {
    Child child({"--listen", "127.0.0.1:0", "--db", "memory:", "--data", MOLDRAKE_DATA});
    const int port = child.port();
    ASSERT_GT(port, 0) << child.outText;
    // The request blocks until the replay is released below, so it needs a thread of its own. A
    // status of -1 stands for no answer at all.
    std::future<int> answer = std::async(std::launch::async, [port] {
      httplib::Client client("127.0.0.1", port);
      const httplib::Result r = client.Post("/api/tapes", "hold\nrun ANN|10\n", "text/plain");
      return r ? r->status : -1;
    });
    // The signal may be sent only once the replay is known to be held, otherwise the child could
    // stop before the request arrived.
    ASSERT_TRUE(child.waitFor(true, "holding"));
    child.signal(sig);
    // The stop is under way while the replay still is; then the replay ends.
    ASSERT_TRUE(child.waitFor(true, "stopping")) << child.errText;
    ASSERT_TRUE(child.sendInput("go\n"));
    EXPECT_EQ(answer.get(), 201);
    EXPECT_EQ(child.exitStatus(), 0);
  }
}

}  // namespace
