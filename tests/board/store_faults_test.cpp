// What each database does apart: several processes on one SQLite file, a PostgreSQL server that
// goes away and comes back, and the URLs openStore refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "board/board_store.h"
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
