// The board program as its operator meets it: a wrong database named without its password, a
// database it cannot write refused at start, and a backup taken while it takes tapes restored
// into a new board.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace
