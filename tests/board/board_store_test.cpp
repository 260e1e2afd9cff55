// The board's storage, the same table of cases against SQLite and (when a server was started for
// the tests, see postgres_store_test.sh) PostgreSQL.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <cstdlib>
#include <functional>
#include <map>
#include <pqxx/pqxx>
#include <thread>

#include "board/board_store.h"
#include "board/store_schema.h"
#include "board/store_url.h"
#include "support/test_support.h"

namespace {

using board::BoardQuery;
using board::ListedRun;

// The variable holds a server's URL without a database name, since the code below appends
// "/postgres" or the new database's name to it.
const char* const kPostgresUrlVariable = "MOLDRAKE_TEST_POSTGRES_URL";

// Where each test's empty database comes from, and a way to look inside it apart from the store.
struct Backend {
  std::string name;
  board::Dialect dialect;
  // Each call names another database that no store has opened yet. For SQLite the file does not
  // exist until it is opened.
  std::function<std::string()> freshUrl;
  // Gives the first column of the first row as text, and an empty string both for no row and for
  // NULL. Statements that return nothing are run through it too.
  std::function<std::string(const std::string& url, const std::string& sql)> scalar;
};

std::string sqliteScalar(const std::string& url, const std::string& query) {
  sqlite3* db = nullptr;
  // SQLite wants the bare path, so the "sqlite:" scheme is cut off.
  EXPECT_EQ(sqlite3_open(url.substr(std::string("sqlite:").size()).c_str(), &db), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  // One step is enough: a query delivers its first row in it, and an INSERT or CREATE runs to its
  // end.
  std::string value;
  if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
    // The text belongs to the statement and is gone after finalize, so it is copied first.
    value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  }
  sqlite3_finalize(statement);
  // The statement has to be finalized before this, because sqlite3_close refuses to close a
  // connection with open statements.
  sqlite3_close(db);
  return value;
}

Backend sqliteBackend() {
  // The folders live as long as the test binary; each test gets a file of its own.
  static TempDir folder;
  // Counts across all tests of the program, giving board1.db, board2.db and so on.
  static int count = 0;
  return Backend{"Sqlite", board::Dialect::Sqlite,
                 [] {
                   return "sqlite:" +
                          (folder.path() / ("board" + std::to_string(++count) + ".db")).string();
                 },
                 sqliteScalar};
}

std::string postgresScalar(const std::string& url, const std::string& query) {
  pqxx::connection connection(url);
  // A nontransaction runs each statement on its own. PostgreSQL does not allow CREATE DATABASE
  // inside a transaction block, so an ordinary transaction would fail here.
  pqxx::nontransaction session(connection);
  const pqxx::result rows = session.exec(query);
  // NULL cannot be converted to a string by as<>, so it is mapped to an empty one first, matching
  // sqliteScalar.
  return rows.empty() || rows[0][0].is_null() ? "" : rows[0][0].as<std::string>();
}

std::vector<Backend> postgresBackends() {
  const char* base = std::getenv(kPostgresUrlVariable);
  // Without a server the list is empty, and the Postgres instantiation then has no tests.
  if (!base) return {};
  return {Backend{"Postgres", board::Dialect::Postgres,
                  [server = std::string(base)] {
                    static int count = 0;
                    // The process id keeps two test programs on one server apart, and the counter
                    // the tests within one program.
                    const std::string database =
                        "board_" + std::to_string(getpid()) + "_" + std::to_string(++count);
                    // A connection needs a database that exists, so the new one is created from
                    // the server's "postgres" database.
                    postgresScalar(server + "/postgres", "CREATE DATABASE " + database);
                    return server + "/" + database;
                  },
                  postgresScalar}};
}

// A run of a game no other run shares, unless `key` names the game.
verify::Run run(std::string name, int score, std::optional<std::string> day = std::nullopt,
                std::string key = "") {
  // Atomic because the tests with threads call run() from several at once, and two runs with one
  // number would count as the same game.
  static std::atomic<int> games{0};
  verify::Run r;
  r.key = key.empty() ? "game " + std::to_string(++games) : std::move(key);
  r.name = std::move(name);
  r.score = score;
  // Level and rows follow from the score, so columns mixed up in storage show: a score of 1200
  // gives level 0 and 36 rows.
  r.level = score % 10;
  r.rows = score % 97;
  // One minute and one second plus the score in microseconds, which makes the time differ between
  // runs of different scores.
  r.gameMicros = 61'000'000 + static_cast<std::uint64_t>(score);
  r.seed = 0xfedcba9876543210ULL;  // past the signed range: kept bit for bit
  r.dailyDate = std::move(day);
  return r;
}

// Pads the number with zeros to 64 characters, the length of a SHA-256 in hex. Different numbers
// give different digests, so tests can name a tape by its number.
std::string digestOf(int n) {
  std::string digest = std::to_string(n);
  return std::string(64 - digest.size(), '0') + digest;
}

// Comparing field by field lets a failure name the column that came back wrong.
void expectSameRun(const verify::Run& got, const verify::Run& want) {
  EXPECT_EQ(got.name, want.name);
  EXPECT_EQ(got.score, want.score);
  EXPECT_EQ(got.level, want.level);
  EXPECT_EQ(got.rows, want.rows);
  EXPECT_EQ(got.gameMicros, want.gameMicros);
  EXPECT_EQ(got.seed, want.seed);
  EXPECT_EQ(got.dailyDate, want.dailyDate);
  EXPECT_EQ(got.key, want.key);
}

// (name, score, digest) of each listed run, for comparing whole boards.
std::vector<std::tuple<std::string, int, std::string>> summary(const std::vector<ListedRun>& rows) {
  std::vector<std::tuple<std::string, int, std::string>> out;
  for (const ListedRun& row : rows) out.emplace_back(row.run.name, row.run.score, row.digest);
  return out;
}

// Leaves out the query's last field, so the board lists one row for each name, its best.
BoardQuery allTime(int limit = 100) {
  return BoardQuery{BoardQuery::Kind::All, "", limit};
}
// The final true asks for every listed run, several for one name if they exist.
BoardQuery everyRun(int limit = 100) {
  return BoardQuery{BoardQuery::Kind::All, "", limit, true};
}
BoardQuery day(std::string date, int limit = 100) {
  return BoardQuery{BoardQuery::Kind::Daily, std::move(date), limit};
}

// Gives each test a new database with a store already open on it. Tests that need more stores, or
// have to look behind the store, use the URL.
class BoardStoreTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    url_ = GetParam().freshUrl();
    // Opening also brings the empty database to the current schema, so tests can query its tables
    // at once.
    store_ = board::openStore(url_);
  }
  std::string scalar(const std::string& query) { return GetParam().scalar(url_, query); }

  std::string url_;
  // May be reset by a test to close its connection before the database is changed or reopened.
  std::unique_ptr<board::BoardStore> store_;
};

TEST_P(BoardStoreTest, StoresATapeAndReadsBackItsBytesAndRuns) {
  const char raw[] = "MDR\0\x01\xff tape";  // a NUL and a byte past 127 among them
  // The size is taken from the array, less its terminator, because a length found by strlen would
  // stop at the NUL after "MDR".
  const std::string bytes(raw, sizeof raw - 1);
  const std::vector<verify::Run> runs = {run("ANNA", 1200, "2024-03-05"), run("NO NAME", 90)};
  ASSERT_TRUE(store_->storeTape(digestOf(1), bytes, runs, 1'700'000'000));

  EXPECT_EQ(store_->tape(digestOf(1)), bytes);
  const std::vector<verify::Run> back = store_->runsOfTape(digestOf(1));
  ASSERT_EQ(back.size(), 2u);
  expectSameRun(back[0], runs[0]);
  expectSameRun(back[1], runs[1]);
  const std::vector<ListedRun> listed = store_->board(allTime());
  ASSERT_EQ(listed.size(), 2u);
  expectSameRun(listed[0].run, runs[0]);
  EXPECT_EQ(listed[0].digest, digestOf(1));
  EXPECT_EQ(listed[0].submittedAt, 1'700'000'000);
  const std::vector<ListedRun> daily = store_->board(day("2024-03-05"));
  ASSERT_EQ(daily.size(), 1u);
  expectSameRun(daily[0].run, runs[0]);

  // An unknown digest is no error: the tape is nullopt and its runs are empty.
  EXPECT_EQ(store_->tape(digestOf(2)), std::nullopt);
  EXPECT_TRUE(store_->runsOfTape(digestOf(2)).empty());
}

// The second call returns false without throwing. Its bytes and runs differ from the first's, so a
// partial overwrite would be seen.
TEST_P(BoardStoreTest, ADigestStoredAgainIsRefusedAndNothingOfItIsKept) {
  ASSERT_TRUE(store_->storeTape(digestOf(1), "first", {run("ANNA", 500)}, 10));
  EXPECT_FALSE(store_->storeTape(digestOf(1), "second", {run("BOB", 900), run("CY", 800)}, 20));

  EXPECT_EQ(store_->tape(digestOf(1)), "first");
  const std::vector<verify::Run> runs = store_->runsOfTape(digestOf(1));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].name, "ANNA");
  EXPECT_EQ(store_->board(allTime()).size(), 1u);
}

TEST_P(BoardStoreTest, ATapeWithoutRunsIsKeptAndListsNothing) {
  ASSERT_TRUE(store_->storeTape(digestOf(1), "empty game", {}, 10));
  EXPECT_EQ(store_->tape(digestOf(1)), "empty game");
  EXPECT_TRUE(store_->runsOfTape(digestOf(1)).empty());
  EXPECT_TRUE(store_->board(allTime()).empty());
  // The repeat is recognised by the tape itself, since there are no runs to know it by.
  EXPECT_FALSE(store_->storeTape(digestOf(1), "empty game", {}, 11));
}

// All three tapes have the same submission time, so a tie at 700 can be settled only by the order
// of storing: ZED, then ABE, then BEA.
TEST_P(BoardStoreTest, TheBoardListsBestFirstAndEqualScoresInTheOrderStored) {
  // Stored in this order; the names run against the alphabet so a sort by name would show.
  ASSERT_TRUE(store_->storeTape(digestOf(1), "t1", {run("ZED", 700), run("YVES", 300)}, 1));
  ASSERT_TRUE(store_->storeTape(digestOf(2), "t2", {run("ABE", 700)}, 1));
  ASSERT_TRUE(store_->storeTape(digestOf(3), "t3", {run("MIA", 900), run("BEA", 700)}, 1));

  using Row = std::tuple<std::string, int, std::string>;
  EXPECT_EQ(summary(store_->board(allTime())), (std::vector<Row>{{"MIA", 900, digestOf(3)},
                                                                 {"ZED", 700, digestOf(1)},
                                                                 {"ABE", 700, digestOf(2)},
                                                                 {"BEA", 700, digestOf(3)},
                                                                 {"YVES", 300, digestOf(1)}}));
}

// Looks at three things together: one row for each name, only the day asked for, and the earlier
// run on a tie. DOT has no day and must be on no daily board, however high the score.
TEST_P(BoardStoreTest, TheDailyBoardListsEachNamesBestOfThatDayOnly) {
  const std::string today = "2024-03-05";
  ASSERT_TRUE(
      store_->storeTape(digestOf(1), "t1", {run("ANNA", 400, today), run("BOB", 650, today)}, 1));
  ASSERT_TRUE(
      store_->storeTape(digestOf(2), "t2", {run("ANNA", 800, today), run("ANNA", 800, today)}, 2));
  ASSERT_TRUE(
      store_->storeTape(digestOf(3), "t3", {run("CY", 5000, "2024-03-04"), run("DOT", 9000)}, 3));
  ASSERT_TRUE(store_->storeTape(digestOf(4), "t4", {run("BOB", 650, today)}, 4));

  using Row = std::tuple<std::string, int, std::string>;
  // ANNA's two equal best are one row, the first stored; BOB's tie keeps tape 1's.
  EXPECT_EQ(summary(store_->board(day(today))),
            (std::vector<Row>{{"ANNA", 800, digestOf(2)}, {"BOB", 650, digestOf(1)}}));
  EXPECT_EQ(summary(store_->board(day("2024-03-04"))),
            (std::vector<Row>{{"CY", 5000, digestOf(3)}}));
  EXPECT_TRUE(store_->board(day("2024-03-06")).empty());
  // Two runs each from the first three tapes and one from the fourth: everything is still listed
  // when every run is asked for.
  EXPECT_EQ(store_->board(everyRun()).size(), 7u);
  EXPECT_EQ(store_->board(day(today, 1)).size(), 1u);
}

// The same six runs are read both ways. The run vectors stay alive to the end because the cases
// below refer to their elements and look them up by key.
TEST_P(BoardStoreTest, TheAllTimeBoardListsEachNamesBestUnlessEveryRunIsAskedFor) {
  const std::vector<verify::Run> first = {run("ANNA", 400), run("BOB", 650)};
  const std::vector<verify::Run> second = {run("ANNA", 800), run("ANNA", 800)};
  const std::vector<verify::Run> third = {run("BOB", 650), run("CY", 100, "2024-03-05")};
  ASSERT_TRUE(store_->storeTape(digestOf(1), "t1", first, 1));
  ASSERT_TRUE(store_->storeTape(digestOf(2), "t2", second, 2));
  ASSERT_TRUE(store_->storeTape(digestOf(3), "t3", third, 3));

  using Row = std::tuple<std::string, int, std::string>;
  // Of ANNA's two equal best the first stored; BOB's tie keeps tape 1's.
  EXPECT_EQ(summary(store_->board(allTime())),
            (std::vector<Row>{
                {"ANNA", 800, digestOf(2)}, {"BOB", 650, digestOf(1)}, {"CY", 100, digestOf(3)}}));
  EXPECT_EQ(summary(store_->board(everyRun())), (std::vector<Row>{{"ANNA", 800, digestOf(2)},
                                                                  {"ANNA", 800, digestOf(2)},
                                                                  {"BOB", 650, digestOf(1)},
                                                                  {"BOB", 650, digestOf(3)},
                                                                  {"ANNA", 400, digestOf(1)},
                                                                  {"CY", 100, digestOf(3)}}));
  const struct {
    const verify::Run& run;
    // The expected place on the board of bests and on that of every run. Nullopt in the first
    // means that the name has a better or an earlier equal run.
    std::optional<int> best, every;
  } cases[] = {
      {second[0], 1, 1},           {second[1], std::nullopt, 2}, {first[1], 2, 3},
      {third[0], std::nullopt, 4}, {first[0], std::nullopt, 5},  {third[1], 3, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.run.key);
    // A limit of 1 is passed on purpose: it cuts a listing but must not cut places, so CY is still
    // found third and sixth.
    EXPECT_EQ(store_->place(c.run.key, allTime(1)), c.best);
    EXPECT_EQ(store_->place(c.run.key, everyRun(1)), c.every);
  }
  EXPECT_EQ(store_->place(third[1].key, day("2024-03-05")), 1);
  EXPECT_EQ(store_->place(third[1].key, day("2024-03-06")), std::nullopt);
  // A key that was never stored has no place, which is told apart from a storage failure by being
  // nullopt and not an exception.
  EXPECT_EQ(store_->place("no such game", everyRun()), std::nullopt);
}

TEST_P(BoardStoreTest, EveryRunsPlaceIsAnsweredFarDownALargeBoard) {
  // A few thousand runs of a few hundred names, many scores shared, every third of one day.
  constexpr int kTapes = 30;
  constexpr int kRunsEach = 100;
  const std::string today = "2024-03-05";
  std::vector<verify::Run> stored;
  for (int t = 0; t < kTapes; ++t) {
    std::vector<verify::Run> runs;
    for (int r = 0; r < kRunsEach; ++r) {
      const int n = t * kRunsEach + r;
      // The 3000 runs share 400 names, and 7919 has no factor in common with 1000, so each score
      // from 0 to 999 occurs exactly three times. Ties are therefore met everywhere on the board.
      runs.push_back(run(std::string("P").append(std::to_string(n * 7 % 400)), n * 7919 % 1000,
                         n % 3 == 0 ? std::optional(today) : std::nullopt));
    }
    ASSERT_TRUE(store_->storeTape(digestOf(t), "t", runs, t));
    stored.insert(stored.end(), runs.begin(), runs.end());
  }
  // The places the boards' order gives, counted here apart from the store: run i is before run j
  // when it scored more, or as much and was stored first.
  const auto before = [&](std::size_t i, std::size_t j) {
    // Index order in `stored` is the order of storing, so comparing indexes settles a tie.
    return stored[i].score > stored[j].score || (stored[i].score == stored[j].score && i < j);
  };
  // Starts at 1 and adds one for each run on the same board that comes before. A run that is not
  // on the board itself gets nullopt.
  const auto placeAmong = [&](std::size_t at, const std::function<bool(std::size_t)>& on) {
    if (!on(at)) return std::optional<int>();
    int place = 1;
    for (std::size_t other = 0; other < stored.size(); ++other) {
      if (on(other) && before(other, at)) ++place;
    }
    return std::optional<int>(place);
  };
  // Whether run i is its name's best among the runs `counts` takes.
  const auto bestOf = [&](std::size_t i, const std::function<bool(std::size_t)>& counts) {
    // A run stops being its name's best as soon as one counted run of that name comes before it.
    // As `before` also settles ties, exactly one run of each name is left.
    if (!counts(i)) return false;
    for (std::size_t other = 0; other < stored.size(); ++other) {
      if (counts(other) && stored[other].name == stored[i].name && before(other, i)) return false;
    }
    return true;
  };
  const auto any = [](std::size_t) { return true; };
  // Only one date is used in this test, so having a date means being of today.
  const auto ofToday = [&](std::size_t i) { return stored[i].dailyDate.has_value(); };
  std::vector<std::size_t> looked;
  // Every 37th run, from 0 to 2997, makes 82, and the very last stored is added. Step and pattern
  // do not line up, so names, scores and days vary among them.
  for (std::size_t i = 0; i < stored.size(); i += 37) looked.push_back(i);
  looked.push_back(stored.size() - 1);
  int belowAHundred = 0;
  for (const std::size_t i : looked) {
    SCOPED_TRACE("run " + std::to_string(i) + " scored " + std::to_string(stored[i].score));
    const std::optional<int> every = placeAmong(i, any);
    // Dereferencing is fine because `any` takes every run, so each has a place.
    belowAHundred += *every > 100;
    EXPECT_EQ(store_->place(stored[i].key, everyRun()), every);
    // The set of bests is worked out again from the raw runs for each lookup, so the expected
    // value owes nothing to the store's own table of bests.
    EXPECT_EQ(store_->place(stored[i].key, allTime()),
              placeAmong(i, [&](std::size_t j) { return bestOf(j, any); }));
    EXPECT_EQ(store_->place(stored[i].key, day(today)),
              placeAmong(i, [&](std::size_t j) { return bestOf(j, ofToday); }));
  }
  // A listing holds at most 100 rows. Most looked-up runs must lie beyond that, or the test would
  // not show that places are found without listing.
  EXPECT_GT(belowAHundred, 50);
  // The last place of all.
  std::size_t last = 0;
  // Moves on whenever a later run comes after the current one, ending at the run that no other
  // follows.
  for (std::size_t i = 1; i < stored.size(); ++i) {
    if (before(last, i)) last = i;
  }
  EXPECT_EQ(store_->place(stored[last].key, everyRun()), static_cast<int>(stored.size()));
}

TEST_P(BoardStoreTest, ANameLeftEmptyIsStoredAndListedAsTheGameShowsIt) {
  const std::string today = "2024-03-05";
  ASSERT_TRUE(store_->storeTape(digestOf(1), "t1", {run("", 500, today)}, 1));
  ASSERT_TRUE(store_->storeTape(digestOf(2), "t2", {run("NO NAME", 300, today)}, 2));

  // The empty name is already replaced when the runs of the tape are read back, not just in the
  // listings.
  EXPECT_EQ(store_->runsOfTape(digestOf(1)).at(0).name, "NO NAME");
  using Row = std::tuple<std::string, int, std::string>;
  // One name, so one best on either board.
  EXPECT_EQ(summary(store_->board(allTime())), (std::vector<Row>{{"NO NAME", 500, digestOf(1)}}));
  EXPECT_EQ(summary(store_->board(day(today))), (std::vector<Row>{{"NO NAME", 500, digestOf(1)}}));
  // Looks at the table itself, as a replacement made only while reading would pass the checks
  // above.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM runs WHERE name = ''"), "0");
}

// Builds the old state with plain SQL, without the present store, and then opens it. What matters
// is that both boards come out as if the runs had been stored by the present code.
TEST_P(BoardStoreTest, ADatabaseOfTheFirstSchemaIsMigratedWithItsRuns) {
  // A database as the first schema left it, written as the store of then wrote it: a name left
  // empty kept empty, the day's best of it apart from "NO NAME"'s, no all-time bests.
  const std::string url = GetParam().freshUrl();
  // The scalar helper runs the statement and its result is dropped.
  const auto sql = [&](const std::string& statement) { GetParam().scalar(url, statement); };
  // Only the version table and the first migration are applied, and version 1 is recorded, so
  // opening the store has to run the later ones.
  sql(board::kVersionTableSql);
  for (const std::string& statement :
       board::migrationStatements(board::migrations().at(0), GetParam().dialect)) {
    sql(statement);
  }
  sql("INSERT INTO schema_migrations (version, applied_at) VALUES (1, 0)");
  // The last row repeats game k4 from another tape and is marked as not listed: it must stay with
  // its tape but never appear on a board.
  const struct {
    int tape;
    const char* name;
    int score;
    const char* day;  // SQL: a quoted date or NULL
    const char* key;
    int listed;
  } runs[] = {
      {1, "", 500, "'2024-03-05'", "k1", 1},     {1, "NO NAME", 700, "'2024-03-05'", "k2", 1},
      {2, "ANNA", 300, "NULL", "k3", 1},         {2, "ANNA", 900, "'2024-03-05'", "k4", 1},
      {3, "ANNA", 900, "'2024-03-05'", "k4", 0},
  };
  for (int t = 1; t <= 3; ++t) {
    sql("INSERT INTO tapes (digest, bytes, submitted_at) VALUES ('" + digestOf(t) + "', 'x', " +
        std::to_string(t) + ")");
  }
  // Numbered through all tapes, 0 to 4. Within a tape the numbers still rise, which is all that
  // reading its runs in order needs.
  int order = 0;
  for (const auto& r : runs) {
    sql("INSERT INTO runs (tape_digest, tape_order, name, score, level, rows_cleared,"
        " game_micros, seed, daily_date, submitted_at, run_key, listed) VALUES ('" +
        digestOf(r.tape) + "', " + std::to_string(order++) + ", '" + r.name + "', " +
        std::to_string(r.score) + ", 1, 2, 3, 4, " + r.day + ", " + std::to_string(r.tape) + ", '" +
        r.key + "', " + std::to_string(r.listed) + ")");
  }
  // The old daily bests hold "" and "NO NAME" as two names, with 500 and 700, which the migration
  // has to join into one. The run k3 has no day and gets no row. The listed = 1 condition picks
  // one of k4's two rows.
  for (const char* key : {"k1", "k2", "k4"}) {
    sql(std::string("INSERT INTO daily_best (daily_date, name, run_id, score) SELECT daily_date,"
                    " name, id, score FROM runs WHERE listed = 1 AND run_key = '") +
        key + "'");
  }

  const std::unique_ptr<board::BoardStore> store = board::openStore(url);
  EXPECT_EQ(GetParam().scalar(url, "SELECT MAX(version) FROM schema_migrations"),
            std::to_string(board::schemaVersion()));
  using Row = std::tuple<std::string, int, std::string>;
  // "NO NAME" shows 700, the better of its two joined runs, and ANNA 900 from tape 2, where k4 was
  // listed.
  EXPECT_EQ(summary(store->board(allTime())),
            (std::vector<Row>{{"ANNA", 900, digestOf(2)}, {"NO NAME", 700, digestOf(1)}}));
  EXPECT_EQ(summary(store->board(everyRun())), (std::vector<Row>{{"ANNA", 900, digestOf(2)},
                                                                 {"NO NAME", 700, digestOf(1)},
                                                                 {"NO NAME", 500, digestOf(1)},
                                                                 {"ANNA", 300, digestOf(2)}}));
  EXPECT_EQ(summary(store->board(day("2024-03-05"))),
            (std::vector<Row>{{"ANNA", 900, digestOf(2)}, {"NO NAME", 700, digestOf(1)}}));
  // The runs of old tapes are renamed too, not only the tables of bests.
  EXPECT_EQ(store->runsOfTape(digestOf(1)).at(0).name, "NO NAME");
  EXPECT_EQ(store->runsOfTape(digestOf(3)).at(0).key, "k4");

  // Stored after, the runs count on the bests migrated.
  ASSERT_TRUE(
      store->storeTape(digestOf(4), "t4", {run("", 800, "2024-03-05"), run("ANNA", 950)}, 4));
  // The empty name's 800 beats the joined 700, so it replaces that row. ANNA's 950 has no day and
  // moves only the all-time board.
  EXPECT_EQ(summary(store->board(day("2024-03-05"))),
            (std::vector<Row>{{"ANNA", 900, digestOf(2)}, {"NO NAME", 800, digestOf(4)}}));
  EXPECT_EQ(summary(store->board(allTime())),
            (std::vector<Row>{{"ANNA", 950, digestOf(4)}, {"NO NAME", 800, digestOf(4)}}));
}

// Games are told apart by key alone. A key seen before is not listed again, while an equal name
// and score under another key is a game of its own.
TEST_P(BoardStoreTest, AGameBroughtAgainByAnotherTapeIsListedOnceByTheFirst) {
  const std::string today = "2024-03-05";
  // A session's tape after its first game, then after its second (holding the first again), then
  // the second tape with another key pressed after the last entry: its games are the same.
  const verify::Run first = run("ANNA", 500, today, "session game 1");
  const verify::Run second = run("ANNA", 800, today, "session game 2");
  ASSERT_TRUE(store_->storeTape(digestOf(1), "after 1", {first}, 1));
  ASSERT_TRUE(store_->storeTape(digestOf(2), "after 2", {first, second}, 2));
  ASSERT_TRUE(store_->storeTape(digestOf(3), "after 2, another key", {first, second}, 3));
  // A run of the same name and score as the first but another game is listed.
  ASSERT_TRUE(store_->storeTape(digestOf(4), "other", {run("ANNA", 500, today)}, 4));

  using Row = std::tuple<std::string, int, std::string>;
  EXPECT_EQ(summary(store_->board(everyRun())), (std::vector<Row>{{"ANNA", 800, digestOf(2)},
                                                                  {"ANNA", 500, digestOf(1)},
                                                                  {"ANNA", 500, digestOf(4)}}));
  EXPECT_EQ(summary(store_->board(day(today))), (std::vector<Row>{{"ANNA", 800, digestOf(2)}}));
  // Every tape keeps all its runs, and can be fetched.
  for (int tape = 2; tape <= 3; ++tape) {
    // Tapes 2 and 3 return both games although neither listed the first one, so being listed and
    // belonging to a tape are kept apart.
    const std::vector<verify::Run> back = store_->runsOfTape(digestOf(tape));
    ASSERT_EQ(back.size(), 2u) << "tape " << tape;
    expectSameRun(back[0], first);
    expectSameRun(back[1], second);
  }
  EXPECT_EQ(store_->tape(digestOf(3)), "after 2, another key");
  // One, two, two and one runs: each tape's rows are stored in full, repeats included.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM runs"), "6");
}

TEST_P(BoardStoreTest, TheDailyBoardTakesAGameAsItWasListed) {
  // Listed first from a tape without its day (sent too late for it): a later tape of the game
  // with the day does not put it on that day's board, whose best stays another run.
  const std::string today = "2024-03-05";
  ASSERT_TRUE(store_->storeTape(digestOf(1), "late", {run("ANNA", 900, std::nullopt, "g")}, 1));
  ASSERT_TRUE(store_->storeTape(digestOf(2), "in time",
                                {run("ANNA", 900, today, "g"), run("ANNA", 100, today)}, 2));

  using Row = std::tuple<std::string, int, std::string>;
  // ANNA's 900 would win the day if the second tape's date counted. As game "g" was listed without
  // a day, her 100 is the best.
  EXPECT_EQ(summary(store_->board(day(today))), (std::vector<Row>{{"ANNA", 100, digestOf(2)}}));
  EXPECT_EQ(summary(store_->board(everyRun())),
            (std::vector<Row>{{"ANNA", 900, digestOf(1)}, {"ANNA", 100, digestOf(2)}}));
}

TEST_P(BoardStoreTest, ARunWithoutAKeyIsRefusedAndNothingOfItsTapeIsStored) {
  verify::Run keyless = run("BOB", 300);
  keyless.key.clear();
  // The run without a key comes second, after a good one, so a store that wrote runs as it went
  // would leave ANNA's behind.
  EXPECT_THROW(store_->storeTape(digestOf(1), "t", {run("ANNA", 500), keyless}, 1),
               std::invalid_argument);
  EXPECT_EQ(store_->tape(digestOf(1)), std::nullopt);
  EXPECT_TRUE(store_->board(allTime()).empty());
  // Storing under the same digest succeeds, which proves that the refused tape did not keep it
  // taken.
  EXPECT_TRUE(store_->storeTape(digestOf(1), "t", {run("ANNA", 500)}, 1));
}

TEST_P(BoardStoreTest, TapesSharingGamesStoredAtOnceListEachGameOnce) {
  // Each round, several stores (their own connections) store at once tapes of one session: its
  // two games, and a game of each tape's own.
  constexpr int kStores = 5;
  constexpr int kRounds = 8;
  std::vector<std::unique_ptr<board::BoardStore>> stores;
  for (int s = 0; s < kStores; ++s) stores.push_back(board::openStore(url_));
  // Reused in every round, so that all five stores start each round's write together.
  std::barrier start(kStores);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int s = 0; s < kStores; ++s) {
    // The index is captured by value, because the loop changes it while the threads run.
    threads.emplace_back([&, s] {
      for (int round = 0; round < kRounds; ++round) {
        const std::string session = "round " + std::to_string(round) + " game ";
        start.arrive_and_wait();
        // The catch is inside the round loop. A thread that left after a failure would never reach
        // the barrier again and the others would wait forever, and an exception escaping a thread
        // would end the program.
        try {
          stores[static_cast<std::size_t>(s)]->storeTape(
              digestOf(round * kStores + s), "t",
              {run("S", 2, std::nullopt, session + "1"), run("S", 1, "2024-03-05", session + "2"),
               run("T", 0)},
              round);
        } catch (const std::exception& e) {
          ++failures;
          ADD_FAILURE() << e.what();
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  ASSERT_EQ(failures, 0);
  std::map<std::string, int> listings;
  for (const ListedRun& row : store_->board(everyRun())) ++listings[row.run.key];
  // Each round adds two shared games and five of the stores' own, so eight rounds give 56. The
  // runs of "T" get a new key on each call.
  EXPECT_EQ(listings.size(), static_cast<std::size_t>(kRounds * (2 + kStores)));
  for (const auto& [key, count] : listings) EXPECT_EQ(count, 1) << key;
  EXPECT_EQ(store_->board(day("2024-03-05")).size(), 1u);  // one name, one best
  // All 40 tapes keep their three runs, 120 rows, whether listed or not.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM runs"), std::to_string(kRounds * kStores * 3));
}

// Two transactions that lock the same two rows in opposite orders can each wait for the other, and
// a database then aborts one. No such failure may reach the caller.
TEST_P(BoardStoreTest, TapesNamingTheSameTwoPlayersInOppositeOrdersAtOnceAreAllStored) {
  // Two boards on one database, every tape sent at once: each holds a daily game of ANNA's and
  // one of BOB's, half of them BOB's first. Each tape takes both names' best rows of the day.
  constexpr int kTapes = 80;
  const std::string today = "2024-03-05";
  std::vector<std::unique_ptr<board::BoardStore>> boards;
  for (int b = 0; b < 2; ++b) boards.push_back(board::openStore(url_));
  // All 80 threads are held until the last one is ready, which makes overlapping writes as likely
  // as possible.
  std::barrier start(kTapes);
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kTapes; ++t) {
    threads.emplace_back([&, t] {
      std::vector<verify::Run> runs = {run("ANNA", 100 + t, today), run("BOB", 300 - t, today)};
      // Odd tapes name BOB first. They also all go to the second store, so the two opposite orders
      // come from different stores.
      if (t % 2) std::swap(runs[0], runs[1]);
      start.arrive_and_wait();
      try {
        boards[static_cast<std::size_t>(t % 2)]->storeTape(digestOf(t), "t", runs, t);
      } catch (const board::StoreUnavailable& e) {
        ++refused;
        ADD_FAILURE() << e.what();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(refused, 0) << "of " << kTapes;
  using Row = std::tuple<std::string, int, std::string>;
  // ANNA's scores rise with the tape number and BOB's fall, so the bests are 179 from tape 79 and
  // 300 from tape 0. A best overwritten by a worse run arriving later would show.
  EXPECT_EQ(
      summary(store_->board(day(today))),
      (std::vector<Row>{{"BOB", 300, digestOf(0)}, {"ANNA", 100 + kTapes - 1, digestOf(79)}}));
}

TEST_P(BoardStoreTest, TheLimitIsClampedToOneToAHundred) {
  // 105 runs are more than the upper bound, so a list of 100 can come only from the clamp and not
  // from a lack of runs. Each has a name of its own, so keeping bests drops none.
  for (int n = 0; n < 105; ++n) {
    ASSERT_TRUE(store_->storeTape(
        digestOf(n), "t", {run(std::string("P").append(std::to_string(n)), n, "2024-01-01")}, n));
  }
  const struct {
    int asked;
    std::size_t listed;
  } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {3, 3}, {100, 100}, {101, 100}, {1'000'000, 100}};
  for (const auto& c : cases) {
    EXPECT_EQ(store_->board(allTime(c.asked)).size(), c.listed) << "all, limit " << c.asked;
    EXPECT_EQ(store_->board(day("2024-01-01", c.asked)).size(), c.listed)
        << "daily, limit " << c.asked;
  }
  // Scores run from 0 to 104, and a short list must start at the top.
  EXPECT_EQ(store_->board(allTime(3)).front().run.score, 104);
}

// Quotes, comment marks and placeholder signs are put into every text that reaches a statement:
// name, date and digest. They must come back as plain data.
TEST_P(BoardStoreTest, NamesAndDatesWithQuotesAndSqlAreKeptAsTheyAre) {
  const std::vector<std::string> names = {"O'BRIEN", "\"; DROP TABLE runs; --",
                                          "'); DELETE FROM tapes; --", "$1 ?1 %s \\x00"};
  std::vector<verify::Run> runs;
  for (const std::string& name : names) runs.push_back(run(name, 100, "2024-01-01' OR '1'='1"));
  const std::string digest = "abc'; DROP TABLE tapes; --";
  ASSERT_TRUE(store_->storeTape(digest, "t", runs, 1));

  const std::vector<verify::Run> back = store_->runsOfTape(digest);
  ASSERT_EQ(back.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) expectSameRun(back[i], runs[i]);
  EXPECT_EQ(store_->tape(digest), "t");
  EXPECT_EQ(store_->board(allTime()).size(), names.size());
  // Spliced into a query, this text would make its condition true for every row, so an empty list
  // shows that it was compared as a value.
  EXPECT_TRUE(store_->board(day("x' OR '1'='1")).empty());
  EXPECT_EQ(store_->board(day("2024-01-01' OR '1'='1")).size(), names.size());
}

TEST_P(BoardStoreTest, ANewDatabaseIsMigratedAndOneAtTheCurrentVersionIsLeftAsItIs) {
  const std::string version = std::to_string(board::schemaVersion());
  EXPECT_EQ(scalar("SELECT MAX(version) FROM schema_migrations"), version);
  // One row is recorded for each migration, so the number of rows equals the highest version.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM schema_migrations"), version);
  ASSERT_TRUE(store_->storeTape(digestOf(1), "t", {run("ANNA", 10)}, 1));
  // The earliest time of application is kept to compare with after reopening, when a migration
  // recorded anew could change it.
  const std::string applied = scalar("SELECT MIN(applied_at) FROM schema_migrations");

  // The assignment alone would open the second store while the first was still connected, so the
  // first is closed beforehand.
  store_.reset();
  store_ = board::openStore(url_);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM schema_migrations"), version);
  EXPECT_EQ(scalar("SELECT MIN(applied_at) FROM schema_migrations"), applied);
  EXPECT_EQ(store_->runsOfTape(digestOf(1)).size(), 1u);
}

TEST_P(BoardStoreTest, ADatabaseOfANewerSchemaIsRefused) {
  store_.reset();
  // Pretends that a later program has migrated the database. Opening must fail, since the store
  // cannot know what such a schema looks like.
  scalar("INSERT INTO schema_migrations (version, applied_at) VALUES (999, 0)");
  EXPECT_THROW(board::openStore(url_), board::StoreUnavailable);
}

TEST_P(BoardStoreTest, StoresOpenedAtOnceRacingOnTheSameDigestsStoreEachOnce) {
  // A database no store has opened yet, so the stores also race to migrate it.
  const std::string url = GetParam().freshUrl();
  constexpr int kStores = 6;
  constexpr int kTapes = 20;
  // Used once only, ahead of openStore, so the six threads meet first in the migration and then on
  // every digest.
  std::barrier start(kStores);
  std::atomic<int> stored[kTapes] = {};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int s = 0; s < kStores; ++s) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      try {
        const std::unique_ptr<board::BoardStore> store = board::openStore(url);
        for (int t = 0; t < kTapes; ++t) {
          // True is returned to the one store that wrote the tape and false to the other five, so
          // the counter ends at 1.
          if (store->storeTape(digestOf(t), "t",
                               {run(std::string("R").append(std::to_string(t)), t)}, t)) {
            ++stored[t];
          }
        }
      } catch (const std::exception& e) {
        ++failures;
        ADD_FAILURE() << e.what();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  ASSERT_EQ(failures, 0);
  const std::unique_ptr<board::BoardStore> store = board::openStore(url);
  for (int t = 0; t < kTapes; ++t) {
    EXPECT_EQ(stored[t], 1) << "tape " << t;
    EXPECT_EQ(store->runsOfTape(digestOf(t)).size(), 1u) << "tape " << t;
  }
  // Each migration is recorded once although six stores tried to apply them together.
  EXPECT_EQ(GetParam().scalar(url, "SELECT COUNT(*) FROM schema_migrations"),
            std::to_string(board::schemaVersion()));
}

// Here a single store object is shared, so its own locking is under test and not only that of the
// database.
TEST_P(BoardStoreTest, OneStoreCalledFromManyThreadsAtOnceKeepsEveryCall) {
  constexpr int kThreads = 8;
  constexpr int kTapesEach = 15;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int w = 0; w < kThreads; ++w) {
    threads.emplace_back([&, w] {
      try {
        for (int t = 0; t < kTapesEach; ++t) {
          // Numbers the tapes without overlap: thread 2 and tape 3 give 33. Every call must
          // therefore store something new and return true.
          const int n = w * kTapesEach + t;
          if (!store_->storeTape(digestOf(n), "t", {run("W", n)}, n)) ++failures;
          // The thread has just stored a run itself, so an empty board would mean that a finished
          // write was not visible.
          if (store_->board(allTime(5)).empty()) ++failures;
        }
      } catch (const std::exception& e) {
        ++failures;
        ADD_FAILURE() << e.what();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  // Eight threads with 15 tapes of one run each make 120 rows.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM runs"), std::to_string(kThreads * kTapesEach));
}

// The backend is made once at registration, but its freshUrl runs in each SetUp, so tests do not
// share a database. One fixed name suffices because the suite has a single parameter.
INSTANTIATE_TEST_SUITE_P(Sqlite, BoardStoreTest, ::testing::Values(sqliteBackend()),
                         [](const auto&) { return std::string("Sqlite"); });
INSTANTIATE_TEST_SUITE_P(Postgres, BoardStoreTest, ::testing::ValuesIn(postgresBackends()),
                         [](const auto&) { return std::string("Postgres"); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BoardStoreTest);

}  // namespace
