// What each database does apart: several processes on one SQLite file, a PostgreSQL server that
// goes away and comes back, and the URLs openStore refuses.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <pqxx/pqxx>
#include <stdexcept>
#include <thread>

#include "board/board_store.h"
#include "board/dialect_store.h"
#include "board/sqlite_connection.h"
#include "board/store_schema.h"
#include "board/store_url.h"
#include "support/test_support.h"

namespace {

std::string digestOf(int n) {
  std::string digest = std::to_string(n);
  return std::string(64 - digest.size(), '0') + digest;
}

std::vector<verify::Run> oneRun(int score) {
  verify::Run run;
  run.name = std::string("P").append(std::to_string(score));
  run.score = score;
  run.key = run.name;
  return {run};
}

TEST(SqliteStore, ProcessesOpeningOneNewFileAtOnceStoreEachDigestOnce) {
  TempDir folder;
  const std::string url = "sqlite:" + (folder.path() / "board.db").string();
  constexpr int kProcesses = 3;
  constexpr int kTapes = 40;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Each child waits until the pipe closes, so all of them open the new file together; its
      // exit status is how many of the tapes it stored.
      close(go[1]);
      char byte;
      while (read(go[0], &byte, 1) > 0) {
      }
      try {
        const std::unique_ptr<board::BoardStore> store = board::openStore(url);
        int stored = 0;
        for (int t = 0; t < kTapes; ++t) stored += store->storeTape(digestOf(t), "t", oneRun(t), t);
        _exit(stored);
      } catch (...) {
        _exit(255);
      }
    }
    children.push_back(child);
  }
  close(go[0]);
  close(go[1]);
  int total = 0;
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 255) << "a child's store failed";
    total += WEXITSTATUS(status);
  }
  EXPECT_EQ(total, kTapes);
  const std::unique_ptr<board::BoardStore> store = board::openStore(url);
  EXPECT_EQ(store->board(board::BoardQuery{board::BoardQuery::Kind::All, "", 100}).size(),
            static_cast<std::size_t>(kTapes));
}

TEST(SqliteStore, AFileThatCannotBeMadeIsUnavailable) {
  TempDir folder;
  EXPECT_THROW(board::openStore("sqlite:" + (folder.path() / "no" / "such" / "b.db").string()),
               board::StoreUnavailable);
}

// The steps SQLite plans for `sql`, one line each.
std::string planOf(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &statement, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  std::string plan;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    plan += reinterpret_cast<const char*>(sqlite3_column_text(statement, 3));
    plan += '\n';
  }
  sqlite3_finalize(statement);
  return plan;
}

TEST(SqliteStore, BoardsAndPlacesAreReadFromIndexesNotScans) {
  TempDir folder;
  const std::string path = (folder.path() / "board.db").string();
  board::openStore("sqlite:" + path);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  for (const board::Statement statement :
       {board::Statement::BoardEveryRun, board::Statement::BoardBest,
        board::Statement::PlaceEveryRun, board::Statement::PlaceBest}) {
    const std::string plan = planOf(db, board::statementIn(statement, board::Dialect::Sqlite));
    SCOPED_TRACE(board::statementName(statement));
    // A scan is in an index's order, read as far as the limit; none is of a table's every row,
    // and none sorts them.
    for (std::size_t at = plan.find("SCAN"); at != std::string::npos;
         at = plan.find("SCAN", at + 1)) {
      EXPECT_NE(plan.substr(at, plan.find('\n', at) - at).find("USING INDEX"), std::string::npos)
          << plan;
    }
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
  }
  sqlite3_close(db);
}

// A store on SQLite whose writes the database undoes for a conflict the first few times, as
// PostgreSQL undoes one side of a deadlock; or whose database is away.
class ConflictingStore : public board::DialectStore {
 public:
  explicit ConflictingStore(const std::string& path) : connection_(path) { applyMigrations(); }

  int conflictsLeft = 0;
  bool away = false;
  int writes = 0;

 private:
  void withConnection(board::StoreConnection::Access access, const Work& work) override {
    if (access == board::StoreConnection::Access::Write) {
      ++writes;
      if (away) throw board::StoreUnavailable("the database is away");
      if (conflictsLeft > 0) {
        --conflictsLeft;
        throw board::StoreConflict("deadlock detected");
      }
    }
    work(connection_);
  }

  board::SqliteConnection connection_;
};

TEST(DialectStore, AWriteUndoneForAConflictIsTriedAgainAFewTimes) {
  const struct {
    const char* what;
    int conflicts;
    bool away;
    bool stored;
    int writes;
  } cases[] = {
      {"no conflict", 0, false, true, 1},
      {"two conflicts", 2, false, true, 3},
      {"a conflict each of five times", 5, false, false, 5},
      {"the database away", 0, true, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    ConflictingStore store((folder.path() / "board.db").string());
    store.writes = 0;
    store.conflictsLeft = c.conflicts;
    store.away = c.away;
    if (c.stored) {
      EXPECT_TRUE(store.storeTape(digestOf(1), "t", oneRun(7), 1));
    } else {
      EXPECT_THROW(store.storeTape(digestOf(1), "t", oneRun(7), 1), board::StoreUnavailable);
    }
    EXPECT_EQ(store.writes, c.writes);
    EXPECT_EQ(store.board({}).size(), c.stored ? 1u : 0u);
  }
}

// Only under postgres_store_test.sh, which starts a server.
TEST(PostgresStore, AWriteOnTheLosingSideOfADeadlockIsTriedAgain) {
  const char* server = std::getenv("MOLDRAKE_TEST_POSTGRES_URL");
  if (!server) GTEST_SKIP() << "no PostgreSQL server started for the tests";
  const std::string database = "deadlock_" + std::to_string(getpid());
  {
    pqxx::connection admin(std::string(server) + "/postgres");
    pqxx::nontransaction(admin).exec("CREATE DATABASE " + database);
  }
  const std::string url = std::string(server) + "/" + database;
  const std::unique_ptr<board::BoardStore> store = board::openStore(url);
  verify::Run anna = oneRun(100)[0], bob = oneRun(200)[0];
  anna.name = "ANNA";
  bob.name = "BOB";
  ASSERT_TRUE(store->storeTape(digestOf(11), "t", {anna, bob}, 1));
  // Another session holds BOB's best while the store, holding ANNA's, waits for it; it then asks
  // for ANNA's. The server undoes the transaction that waited first (the store's): tried again
  // once the other ends, the tape is stored.
  pqxx::connection other(url);
  pqxx::work holding(other);
  holding.exec("UPDATE best_runs SET score = score WHERE board = 'all' AND name = 'BOB'");
  anna.score = bob.score = 900;
  anna.key = "anna again";
  bob.key = "bob again";
  std::optional<bool> stored;
  std::string failure;
  std::thread storing([&] {
    try {
      stored = store->storeTape(digestOf(12), "t", {anna, bob}, 2);
    } catch (const std::exception& e) {
      failure = e.what();
    }
  });
  pqxx::connection watcher(url);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    pqxx::nontransaction look(watcher);
    if (look.exec("SELECT 1 FROM pg_locks WHERE NOT granted").size() > 0) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the store never waited";
  }
  try {
    holding.exec("UPDATE best_runs SET score = score WHERE board = 'all' AND name = 'ANNA'");
    holding.commit();
  } catch (const pqxx::deadlock_detected&) {
    // The server chose this side instead: the store goes on the first time.
  }
  storing.join();
  EXPECT_EQ(failure, "");
  EXPECT_EQ(stored, true);
  const std::vector<board::ListedRun> best = store->board({});
  ASSERT_EQ(best.size(), 2u);
  EXPECT_EQ(best[0].digest, digestOf(12));
  EXPECT_EQ(best[1].digest, digestOf(12));
}

// Only under postgres_store_test.sh, which starts a server and says how to stop and start it.
TEST(PostgresStore, AServerStoppedBetweenCallsIsUnavailableThenRecoveredFrom) {
  const char* url = std::getenv("MOLDRAKE_TEST_POSTGRES_URL");
  const char* stop = std::getenv("MOLDRAKE_TEST_POSTGRES_STOP");
  const char* start = std::getenv("MOLDRAKE_TEST_POSTGRES_START");
  if (!url || !stop || !start) GTEST_SKIP() << "no PostgreSQL server started for the tests";
  const std::unique_ptr<board::BoardStore> store = board::openStore(std::string(url) + "/postgres");
  ASSERT_TRUE(store->storeTape(digestOf(1), "t", oneRun(1), 1));

  ASSERT_EQ(std::system(stop), 0);
  EXPECT_THROW(store->storeTape(digestOf(2), "t", oneRun(2), 2), board::StoreUnavailable);
  EXPECT_THROW(store->board({}), board::StoreUnavailable);
  ASSERT_EQ(std::system(start), 0);

  // Every pooled connection broke with the server: each call still finds its way back.
  for (int call = 0; call < 6; ++call) EXPECT_EQ(store->board({}).size(), 1u) << "call " << call;
  EXPECT_TRUE(store->runsOfTape(digestOf(2)).empty()) << "the refused store left a run";
  EXPECT_TRUE(store->storeTape(digestOf(2), "t", oneRun(2), 2));
  EXPECT_EQ(store->board({}).size(), 2u);
}

TEST(OpenStore, RefusesOtherUrlsWithoutShowingTheirPassword) {
  const char* const urls[] = {"",
                              "sqlite:",
                              "mysql://anna:s3cret@db.example/board",
                              "http://db?user=anna&password=s3cret",
                              "SQLITE:/tmp/x.db",
                              "postgresq://anna:s3cret@host/db"};
  for (const char* url : urls) {
    try {
      board::openStore(url);
      ADD_FAILURE() << "opened " << url;
    } catch (const std::invalid_argument& refused) {
      EXPECT_EQ(std::string(refused.what()).find("s3cret"), std::string::npos) << refused.what();
    }
  }
}

TEST(OpenStore, AUrlIsPrintedWithItsPasswordHidden) {
  const struct {
    const char* url;
    const char* shown;
  } cases[] = {
      {"postgresql://anna:s3cret@db:5432/board", "postgresql://anna:***@db:5432/board"},
      {"postgresql://anna@db/board", "postgresql://anna@db/board"},
      {"postgresql://db/board?password=s3cret&sslmode=require",
       "postgresql://db/board?password=***&sslmode=require"},
      {"postgres://a:b:c@db/x?user=u&password=p", "postgres://a:***@db/x?user=u&password=***"},
      {"postgresql://db/board?q=a@b", "postgresql://db/board?q=a@b"},
      {"host=db password=s3cret dbname=board", "host=db password=*** dbname=board"},
      {"sqlite:/var/lib/board.db", "sqlite:/var/lib/board.db"},
  };
  for (const auto& c : cases) EXPECT_EQ(board::redactedUrl(c.url), c.shown) << c.url;
}

}  // namespace
