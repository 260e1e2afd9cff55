/*
 * Keeps the board and its tapes in one SQLite file, reached through a pool of connections that
 * each hold their own prepared statements. Building the store migrates the schema on one
 * connection; after that each call leases a connection and runs its statements through Query,
 * which binds, steps and resets them. storeTape also takes the writing_ mutex and a
 * WriteTransaction, so one thread of this store writes at a time and an exception on the way
 * undoes the whole tape. Failures that SQLite reports are thrown as StoreUnavailable.
 */
#include "board/sqlite_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <utility>

#include "board/board_limits.h"
#include "board/store_schema.h"

namespace board {

namespace {

// Another process holding the file's write lock is waited for this long before a call gives up.
constexpr int kBusyTimeoutMs = 10000;

// These values index SqliteConnection::statements_, so they must run from 0 without gaps, and
// kStatementCount must stay last because it sizes that array.
enum Statement {
  kSchemaVersionStatement,
  kRecordMigrationStatement,
  kInsertTapeStatement,
  kInsertRunStatement,
  kKeepDailyBestStatement,
  kRunsOfTapeStatement,
  kBoardAllStatement,
  kBoardDailyStatement,
  kTapeBytesStatement,
  kStatementCount
};

// The switch has no default, so a compiler that warns of unhandled enum values points out a
// statement added without its text.
const char* statementSql(Statement statement) {
  switch (statement) {
    case kSchemaVersionStatement:
      return sql::kSchemaVersion;
    case kRecordMigrationStatement:
      return sql::kRecordMigration;
    case kInsertTapeStatement:
      return sql::kInsertTape;
    case kInsertRunStatement:
      return sql::kInsertRun;
    case kKeepDailyBestStatement:
      return sql::kKeepDailyBest;
    case kRunsOfTapeStatement:
      return sql::kRunsOfTape;
    case kBoardAllStatement:
      return sql::kBoardAll;
    case kBoardDailyStatement:
      return sql::kBoardDaily;
    case kTapeBytesStatement:
      return sql::kTapeBytes;
    case kStatementCount:
      break;
  }
  return "";
}

std::int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// One open handle on the file and its statements, prepared once.
class SqliteConnection {
 public:
  explicit SqliteConnection(const std::string& path) {
    // NOMUTEX leaves out SQLite's own lock on the handle, so only one thread may use it at a time;
    // the pool's lease sees to that.
    const int opened =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK) {
      // A failed open usually still gives a handle, which holds the message and has to be closed;
      // closing a null one does nothing.
      const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(opened);
      sqlite3_close(db_);
      throw StoreUnavailable("cannot open the board database " + path + ": " + why);
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // A constructor that throws never reaches its destructor, so the handle is closed here.
    try {
      useWriteAheadLog();
    } catch (...) {
      sqlite3_close(db_);
      throw;
    }
  }
  ~SqliteConnection() {
    // Statements go before the handle, since sqlite3_close refuses while one is left. Those never
    // used are null, which finalize ignores.
    for (sqlite3_stmt* statement : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
  }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // A statement without parameters, its rows ignored: transactions, pragmas and migrations.
  void run(const std::string& text) {
    char* error = nullptr;
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string why = error ? error : sqlite3_errmsg(db_);
      sqlite3_free(error);
      throw StoreUnavailable("the board database: " + why);
    }
  }

  // Turning the log on needs the file to itself for a moment, and SQLite answers "busy" at once
  // rather than call the busy handler when another connection is opening it too: wait here.
  void useWriteAheadLog() {
    const auto giveUp =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    // The waits are 1, 2, 4, 8, 16 and 32 ms, then 50 ms each, until the deadline has passed.
    for (int wait = 1;; wait = std::min(2 * wait, 50)) {
      const int done = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
      if (done == SQLITE_OK) return;
      // The low byte is the primary code, so extended forms count as busy too:
      // SQLITE_BUSY_RECOVERY is 261, and 261 & 0xff is 5, SQLITE_BUSY.
      if ((done & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() > giveUp) fail();
      sqlite3_sleep(wait);
    }
  }

  // Prepared at first use, not on opening: on a new file the tables a statement names are not
  // there until migrate has run. A failed prepare leaves the slot null, so the next call tries
  // again.
  sqlite3_stmt* statement(Statement which) {
    sqlite3_stmt*& statement = statements_[which];
    if (!statement) {
      const std::string text = statementIn(statementSql(which), Dialect::Sqlite);
      if (sqlite3_prepare_v3(db_, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement,
                             nullptr) != SQLITE_OK) {
        fail();
      }
    }
    return statement;
  }

  // Reads the handle's latest error, so call it straight after the call that failed, before
  // another one replaces the message.
  [[noreturn]] void fail() const {
    throw StoreUnavailable(std::string("the board database: ") + sqlite3_errmsg(db_));
  }
  int changes() const { return sqlite3_changes(db_); }

 private:
  sqlite3* db_ = nullptr;
  std::array<sqlite3_stmt*, kStatementCount> statements_{};
};

namespace {

// One use of a prepared statement: its values bound in order, its rows stepped through, and the
// statement reset for the next use however this one ends.
class Query {
 public:
  // Two live queries on one connection must not name the same statement: they would share its
  // bindings and its place in the rows.
  Query(SqliteConnection& connection, Statement which)
      : connection_(connection), statement_(connection.statement(which)) {}
  ~Query() {
    // The reset ends the statement's hold on the file but keeps the bound values, so those are
    // cleared separately.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // Each bind fills the next parameter, so the calls must follow the order of the statement's
  // parameters.
  Query& bind(std::int64_t value) { return check(sqlite3_bind_int64(statement_, next(), value)); }
  Query& bind(const std::string& text) {
    // SQLITE_TRANSIENT has SQLite copy the text at once, so the caller's string may be gone before
    // the first step.
    return check(sqlite3_bind_text64(statement_, next(), text.data(), text.size(), SQLITE_TRANSIENT,
                                     SQLITE_UTF8));
  }
  Query& bind(const std::optional<std::string>& text) {
    return text ? bind(*text) : check(sqlite3_bind_null(statement_, next()));
  }
  Query& bindBytes(std::string_view bytes) {
    return check(
        sqlite3_bind_blob64(statement_, next(), bytes.data(), bytes.size(), SQLITE_TRANSIENT));
  }

  // True while there is a row to read.
  bool step() {
    const int stepped = sqlite3_step(statement_);
    if (stepped == SQLITE_ROW) return true;
    if (stepped != SQLITE_DONE) connection_.fail();
    return false;
  }

  std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
  int smallInteger(int column) const { return sqlite3_column_int(statement_, column); }
  std::optional<std::string> text(int column) const {
    const unsigned char* chars = sqlite3_column_text(statement_, column);
    if (!chars) return std::nullopt;
    // The size is asked for after the text, so it counts the UTF-8 bytes just returned, and a zero
    // byte inside does not cut the string short.
    return std::string(reinterpret_cast<const char*>(chars),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
  }
  std::string bytes(int column) const {
    const void* data = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    // SQLite gives a null pointer for a blob of no bytes as well as for NULL; both come back as an
    // empty string.
    if (!data) return std::string();
    return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
  }

 private:
  // Counts up before use because SQLite numbers parameters from 1, while columns start at 0.
  int next() { return ++bound_; }
  Query& check(int bound) {
    if (bound != SQLITE_OK) connection_.fail();
    return *this;
  }

  SqliteConnection& connection_;
  sqlite3_stmt* statement_;
  int bound_ = 0;
};

// A transaction rolled back unless committed. BEGIN IMMEDIATE takes the file's write lock at
// once, so two writers (two processes) never both read before either writes.
class WriteTransaction {
 public:
  explicit WriteTransaction(SqliteConnection& connection) : connection_(connection) {
    connection_.run("BEGIN IMMEDIATE");
  }
  ~WriteTransaction() {
    if (open_) {
      try {
        connection_.run("ROLLBACK");
      } catch (const StoreUnavailable&) {
        // The transaction is gone with its error already; nothing of it was stored.
      }
    }
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  void commit() {
    // If COMMIT throws, open_ is still true and the destructor rolls back.
    connection_.run("COMMIT");
    open_ = false;
  }

 private:
  SqliteConnection& connection_;
  bool open_ = true;
};

int schemaVersionOf(SqliteConnection& connection) {
  Query query(connection, kSchemaVersionStatement);
  // No row counts as version 0, so migrate begins with the first migration.
  return query.step() ? static_cast<int>(query.integer(0)) : 0;
}

// Applies the migrations the file lacks, each in a transaction that first looks again at the
// version, so two processes opening a new file at once apply each migration once.
void migrate(SqliteConnection& connection) {
  for (;;) {
    WriteTransaction transaction(connection);
    // Goes before the version is read, as that statement cannot be prepared without its table.
    connection.run(kVersionTableSql);
    const int version = schemaVersionOf(connection);
    if (version > schemaVersion()) {
      throw StoreUnavailable("the board database is at schema version " + std::to_string(version) +
                             ", newer than this program's " + std::to_string(schemaVersion()));
    }
    if (version == schemaVersion()) {
      transaction.commit();
      return;
    }
    // The version is also the index of the next migration: at version 0, migrations()[0] runs.
    // Each pass applies one, and a last pass finds nothing to do and returns.
    const Migration& migration = migrations()[static_cast<std::size_t>(version)];
    for (const std::string& statement : migrationStatements(migration, Dialect::Sqlite)) {
      connection.run(statement);
    }
    // The temporary Query is reset at the end of this line, so no statement is pending when the
    // commit runs.
    Query(connection, kRecordMigrationStatement).bind(migration.version).bind(nowSeconds()).step();
    transaction.commit();
  }
}

// Reads the columns by position, so the statements that list runs must all select these eight
// first, in this order.
verify::Run runAt(const Query& query) {
  verify::Run run;
  run.name = query.text(0).value_or("");
  run.score = query.smallInteger(1);
  run.level = query.smallInteger(2);
  run.rows = query.smallInteger(3);
  run.gameMicros = static_cast<std::uint64_t>(query.integer(4));
  // SQLite integers are signed 64-bit: a seed of 2^64 - 1 is stored as -1, and this cast brings it
  // back.
  run.seed = static_cast<std::uint64_t>(query.integer(5));
  run.dailyDate = query.text(6);
  run.key = query.text(7).value_or("");
  return run;
}

}  // namespace

SqliteStore::SqliteStore(std::string path, std::size_t maxConnections)
    : path_(std::move(path)),
      pool_([this] { return std::make_unique<SqliteConnection>(path_); }, maxConnections) {
  // The pool opens nothing until asked, so this is where a file that cannot be opened, or a newer
  // schema, makes the constructor throw.
  auto connection = pool_.acquire();
  migrate(*connection);
}

SqliteStore::~SqliteStore() = default;

bool SqliteStore::storeTape(const std::string& digest, std::string_view tape,
                            const std::vector<verify::Run>& runs, std::int64_t submittedAt) {
  requireRunKeys(runs);
  // The turn first, then a connection: writers waiting for their turn hold none a reader needs.
  std::lock_guard<std::mutex> lock(writing_);
  auto connection = pool_.acquire();
  // Declared after the lock and the lease, so destroyed before them: the transaction has ended
  // when the connection goes back and the next writer gets its turn.
  WriteTransaction transaction(*connection);
  {
    Query insert(*connection, kInsertTapeStatement);
    insert.bind(digest).bindBytes(tape).bind(submittedAt).step();
  }
  // No row changed means the digest is stored already; returning uncommitted rolls back.
  if (connection->changes() == 0) return false;
  for (std::size_t order = 0; order < runs.size(); ++order) {
    const verify::Run& run = runs[order];
    const auto insertRun = [&](bool listed) -> std::optional<std::int64_t> {
      Query insert(*connection, kInsertRunStatement);
      insert.bind(digest)
          .bind(static_cast<std::int64_t>(order))
          .bind(run.name)
          .bind(run.score)
          .bind(run.level)
          .bind(run.rows)
          .bind(static_cast<std::int64_t>(run.gameMicros))
          .bind(static_cast<std::int64_t>(run.seed))
          .bind(run.dailyDate)
          .bind(submittedAt)
          .bind(run.key)
          .bind(std::int64_t{listed});
      // No row back means the insert as listed was turned down because the key is listed already;
      // the caller then stores the run unlisted.
      if (!insert.step()) return std::nullopt;
      const std::int64_t id = insert.integer(0);
      // Steps on to the end, so an error the insert reports after its row is thrown and not
      // missed.
      while (insert.step()) {
      }
      return id;
    };
    const std::optional<std::int64_t> listedId = insertRun(true);
    if (!listedId) {
      if (!insertRun(false)) throw StoreUnavailable("the board database did not store a run");
      continue;  // the game is listed by the tape that brought it first, its daily best too
    }
    const std::int64_t id = *listedId;
    if (run.dailyDate) {
      Query(*connection, kKeepDailyBestStatement)
          .bind(*run.dailyDate)
          .bind(run.name)
          .bind(id)
          .bind(run.score)
          .step();
    }
  }
  transaction.commit();
  return true;
}

std::vector<verify::Run> SqliteStore::runsOfTape(const std::string& digest) {
  auto connection = pool_.acquire();
  // Declared after the lease, so the statement is reset before another thread can borrow the
  // connection.
  Query query(*connection, kRunsOfTapeStatement);
  query.bind(digest);
  std::vector<verify::Run> runs;
  while (query.step()) runs.push_back(runAt(query));
  return runs;
}

std::vector<ListedRun> SqliteStore::board(const BoardQuery& request) {
  auto connection = pool_.acquire();
  const bool daily = request.kind == BoardQuery::Kind::Daily;
  Query query(*connection, daily ? kBoardDailyStatement : kBoardAllStatement);
  // The daily statement takes the date ahead of the limit; the other takes the limit alone.
  if (daily) query.bind(request.date);
  query.bind(clampedBoardLimit(request.limit));
  std::vector<ListedRun> listed;
  while (query.step()) {
    // Both board statements add the digest and the storing time after the run's eight columns.
    listed.push_back(ListedRun{runAt(query), query.text(8).value_or(""), query.integer(9)});
  }
  return listed;
}

std::optional<std::string> SqliteStore::tape(const std::string& digest) {
  auto connection = pool_.acquire();
  Query query(*connection, kTapeBytesStatement);
  query.bind(digest);
  if (!query.step()) return std::nullopt;
  // The bytes are copied into the result before the query's reset makes SQLite's pointer invalid.
  return query.bytes(0);
}

}  // namespace board
