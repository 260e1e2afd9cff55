// The board program as its operator meets it: a wrong database named without its password, a
// database it cannot write refused at start, and a backup taken while it takes tapes restored
// into a new board.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "board_child.h"
#include "support/tape_fixtures.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::vector<std::string> boardArgs(const std::string& db) {
  return {MOLDRAKE_BOARD_PROGRAM,          "--listen", "127.0.0.1:0", "--db",    db,       "--data",
          (sourceDir() / "data").string(), "--rate",   "1000000",     "--burst", "1000000"};
}

TEST(BoardOperations, AWrongDatabaseIsNamedWithoutItsPassword) {
  // Nothing answers on port 1 of 127.0.0.1: the database cannot be reached, or the URL not read.
  const char* const urls[] = {
      "postgresql://postgres:SECRET@127.0.0.1:1/board",
      "postgres://postgres:SECRET@127.0.0.1:1/board?sslmode=disable",
      "postgresql://127.0.0.1:1/board?user=postgres&password=SECRET",
      "postgresql://127.0.0.1:1/board?pass%77ord=SECRET&bogus=1",
      "postgresql://postgres:SE%zzCRET@127.0.0.1:1/board",
      "postgresql://postgres:SEC@RET@127.0.0.1:1/board",
      "postgresql://127.0.0.1:port/board?password=SECRET",
      "host=127.0.0.1 port=1 password='SECRET'",
  };
  for (const char* url : urls) {
    SCOPED_TRACE(url);
    BoardChild child(boardArgs(url));
    EXPECT_NE(child.exitStatus(), 0);
    child.waitFor(true, "\n");
    const std::string errors = child.errorsSoFar();
    EXPECT_NE(errors.find("***"), std::string::npos) << errors;
    for (const char* piece : {"SECRET", "SE%zz", "CRET", "RET@"}) {
      EXPECT_EQ(errors.find(piece), std::string::npos) << errors;
    }
  }
}

// Runs `args` so that file modes bind it even as root: root's override of them is taken from
// the child's capabilities. Empty when that cannot be done here.
std::vector<std::string> boundByFileModes(std::vector<std::string> args) {
  if (::geteuid() != 0) return args;
  const std::string setpriv = programOnPath("setpriv");
  if (setpriv.empty()) return {};
  std::vector<std::string> bound = {setpriv, "--bounding-set=-dac_override,-dac_read_search", "--"};
  BoardChild probe({setpriv, bound[1], "--", programOnPath("true")});
  if (probe.exitStatus() != 0) return {};
  bound.insert(bound.end(), args.begin(), args.end());
  return bound;
}

TEST(BoardOperations, ADatabaseItCannotWriteStopsItAtStartSayingWhy) {
  TempDir folder;
  const fs::path existing = folder.path() / "board.db";
  {
    // A board made the file and stored a tape; then the file was made read-only.
    BoardChild first(boardArgs("sqlite:" + existing.string()));
    ASSERT_GT(first.port(), 0) << first.errorsSoFar();
    httplib::Client client("127.0.0.1", first.port());
    const httplib::Result r = client.Post("/api/tapes", goldenTape("bot-seed1"), "text/plain");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 201);
    first.signal(SIGTERM);
    ASSERT_EQ(first.exitStatus(), 0);
  }
  ::chmod(existing.c_str(), 0444);
  const fs::path readOnlyFolder = folder.path() / "read-only";
  fs::create_directory(readOnlyFolder);
  ::chmod(readOnlyFolder.c_str(), 0555);
  const struct {
    fs::path db;
    const char* reason;
  } cases[] = {
      {existing,
       "takes no writes, so it could store no tape: the board database: attempt to "
       "write a readonly database"},
      {readOnlyFolder / "board.db", "unable to open database file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.db.string());
    const std::vector<std::string> args = boundByFileModes(boardArgs("sqlite:" + c.db.string()));
    if (args.empty()) {
      GTEST_SKIP() << "as root without a way to drop the capability that overrides file modes "
                      "(setpriv --bounding-set): a read-only file is writable here";
    }
    BoardChild child(args);
    // A board that starts anyway is killed as the case ends, not waited for.
    ASSERT_TRUE(child.waitFor(true, "\n")) << child.errText;
    const std::string errors = child.errorsSoFar();
    ASSERT_NE(errors.find(c.reason), std::string::npos) << errors;
    EXPECT_EQ(child.exitStatus(), 1);
    // One line, naming the database and the cause.
    EXPECT_EQ(
        errors,
        "moldrake-board: the database at sqlite:" + c.db.string() +
            (c.db == existing ? " " : ": cannot open the board database " + c.db.string() + ": ") +
            c.reason + "\n");
  }
}

int sendTape(int port, const std::string& tape) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(60, 0);
  const httplib::Result r = client.Post("/api/tapes", tape, "application/octet-stream");
  return r ? r->status : -1;
}

// What a board lists: each run's tape, name and score.
std::set<std::tuple<std::string, std::string, int>> listedRuns(int port) {
  httplib::Client client("127.0.0.1", port);
  const httplib::Result r = client.Get("/api/board?board=all&limit=100");
  if (!r || r->status != 200) throw std::runtime_error("GET /api/board failed");
  std::set<std::tuple<std::string, std::string, int>> runs;
  const json answer = json::parse(r->body);
  for (const json& run : answer["runs"]) {
    runs.insert({run["digest"].get<std::string>(), run["name"].get<std::string>(),
                 run["score"].get<int>()});
  }
  return runs;
}

bool within(const std::set<std::tuple<std::string, std::string, int>>& part,
            const std::set<std::tuple<std::string, std::string, int>>& whole) {
  return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

// The two ways docs/board.md gives of copying a board's SQLite file while the board writes it
// (a plain copy of the file would miss what its write-ahead log holds).
TEST(BoardOperations, ABackupTakenWhileItTakesTapesRestoresIntoABoardListingTheSameRuns) {
  const std::string sqlite3 = programOnPath("sqlite3");
  if (sqlite3.empty()) GTEST_SKIP() << "no sqlite3 on PATH (Debian's sqlite3) to take a backup";
  const char* const names[] = {"game207", "bot-seed1", "bot-seed3", "midnight"};
  for (const char* command : {".backup '%s'", "VACUUM INTO '%s'"}) {
    SCOPED_TRACE(command);
    TempDir folder;
    const std::string live = (folder.path() / "board.db").string();
    const std::string copy = (folder.path() / "copy.db").string();
    BoardChild board(boardArgs("sqlite:" + live));
    const int port = board.port();
    ASSERT_GT(port, 0) << board.errorsSoFar();
    ASSERT_EQ(sendTape(port, goldenTape(names[0])), 201);
    ASSERT_EQ(sendTape(port, goldenTape(names[1])), 201);
    const auto before = listedRuns(port);

    // The other two tapes sent while the backup is taken.
    std::future<std::vector<int>> meanwhile = std::async(std::launch::async, [&] {
      return std::vector<int>{sendTape(port, goldenTape(names[2])),
                              sendTape(port, goldenTape(names[3]))};
    });
    std::string backupCommand = command;
    backupCommand.replace(backupCommand.find("%s"), 2, copy);
    BoardChild backup({sqlite3, "-cmd", ".timeout 10000", live, backupCommand});
    EXPECT_EQ(backup.exitStatus(), 0) << backup.errorsSoFar();
    EXPECT_EQ(meanwhile.get(), (std::vector<int>{201, 201}));
    const auto after = listedRuns(port);

    BoardChild restored(boardArgs("sqlite:" + copy));
    const int restoredPort = restored.port();
    ASSERT_GT(restoredPort, 0) << restored.errorsSoFar();
    const auto restoredRuns = listedRuns(restoredPort);
    EXPECT_TRUE(within(before, restoredRuns)) << "a run stored before the backup is missing";
    EXPECT_TRUE(within(restoredRuns, after)) << "the backup lists a run the board never did";
    // Sent every tape again, the restored board knows those it holds and stores the rest: then
    // it lists what the board it was taken from lists.
    for (const char* name : names) {
      const int status = sendTape(restoredPort, goldenTape(name));
      EXPECT_TRUE(status == 200 || status == 201) << name << ": " << status;
    }
    EXPECT_EQ(listedRuns(restoredPort), after);
  }
}

}  // namespace
