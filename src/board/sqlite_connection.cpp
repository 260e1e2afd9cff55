#include "board/sqlite_connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <type_traits>
#include <variant>

#include "board/board_store.h"

namespace board {

namespace {

// Another process holding the file's write lock is waited for this long before a call gives up.
constexpr int kBusyTimeoutMs = 10000;

// One use of a prepared statement: its values bound in order, its rows stepped through, and the
// statement reset for the next use however this one ends. Between steps it is the row reached.
class Query : public StoreRow {
 public:
  Query(SqliteConnection& connection, Statement which)
      : connection_(connection), statement_(connection.statement(which)) {}
  ~Query() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  void bind(const StoreValue& value) {
    const int at = ++bound_;
    const int bound = std::visit(
        [&](const auto& v) {
          using Value = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<Value, std::int64_t>) {
            return sqlite3_bind_int64(statement_, at, v);
          } else if constexpr (std::is_same_v<Value, std::string_view>) {
            return sqlite3_bind_text64(statement_, at, v.data(), v.size(), SQLITE_TRANSIENT,
                                       SQLITE_UTF8);
          } else if constexpr (std::is_same_v<Value, StoreBytes>) {
            return sqlite3_bind_blob64(statement_, at, v.bytes.data(), v.bytes.size(),
                                       SQLITE_TRANSIENT);
          } else {
            return sqlite3_bind_null(statement_, at);
          }
        },
        value);
    if (bound != SQLITE_OK) connection_.fail();
  }

  // True while there is a row to read.
  bool step() {
    const int stepped = sqlite3_step(statement_);
    if (stepped == SQLITE_ROW) return true;
    if (stepped != SQLITE_DONE) connection_.fail();
    return false;
  }
  bool writes() const { return !sqlite3_stmt_readonly(statement_); }

  std::int64_t integer(int column) const override {
    return sqlite3_column_int64(statement_, column);
  }
  std::optional<std::string> text(int column) const override {
    const unsigned char* chars = sqlite3_column_text(statement_, column);
    if (!chars) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(chars),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
  }
  std::string bytes(int column) const override {
    const void* data = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    if (!data) return std::string();
    return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
  }

 private:
  SqliteConnection& connection_;
  sqlite3_stmt* statement_;
  int bound_ = 0;
};

// A write is one transaction rolled back unless committed. BEGIN IMMEDIATE takes the file's
// write lock at once, so two writers (two processes) never both read before either writes. A
// read is its one statement, which SQLite runs in a transaction of its own.
class SqliteTransaction : public StoreTransaction {
 public:
  SqliteTransaction(SqliteConnection& connection, StoreConnection::Access access)
      : connection_(connection), open_(access == StoreConnection::Access::Write) {
    if (open_) connection_.run("BEGIN IMMEDIATE");
  }
  ~SqliteTransaction() override {
    if (open_) {
      try {
        connection_.run("ROLLBACK");
      } catch (const StoreUnavailable&) {
        // The transaction is gone with its error already; nothing of it was stored.
      }
    }
  }
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;

  void execute(const std::string& sql) override { connection_.run(sql); }
  void commit() override {
    if (!open_) return;
    connection_.run("COMMIT");
    open_ = false;
  }

 protected:
  std::size_t runPrepared(Statement statement, std::span<const StoreValue> values,
                          const EachRow& eachRow) override {
    Query query(connection_, statement);
    for (const StoreValue& value : values) query.bind(value);
    while (query.step()) {
      if (eachRow) eachRow(query);
    }
    return query.writes() ? static_cast<std::size_t>(connection_.changes()) : 0;
  }

 private:
  SqliteConnection& connection_;
  bool open_;
};

}  // namespace

SqliteConnection::SqliteConnection(const std::string& path) {
  const int opened =
      sqlite3_open_v2(path.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (opened != SQLITE_OK) {
    const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(opened);
    sqlite3_close(db_);
    throw StoreUnavailable("cannot open the board database " + path + ": " + why);
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  try {
    useWriteAheadLog();
  } catch (...) {
    sqlite3_close(db_);
    throw;
  }
}

SqliteConnection::~SqliteConnection() {
  for (sqlite3_stmt* statement : statements_) sqlite3_finalize(statement);
  sqlite3_close(db_);
}

std::unique_ptr<StoreTransaction> SqliteConnection::begin(Access access) {
  return std::make_unique<SqliteTransaction>(*this, access);
}

void SqliteConnection::run(const std::string& text) {
  char* error = nullptr;
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string why = error ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw StoreUnavailable("the board database: " + why);
  }
}

// Turning the log on needs the file to itself for a moment, and SQLite answers "busy" at once
// rather than call the busy handler when another connection is opening it too: wait here.
void SqliteConnection::useWriteAheadLog() {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (int wait = 1;; wait = std::min(2 * wait, 50)) {
    const int done = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (done == SQLITE_OK) return;
    if ((done & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() > giveUp) fail();
    sqlite3_sleep(wait);
  }
}

sqlite3_stmt* SqliteConnection::statement(Statement which) {
  sqlite3_stmt*& statement = statements_[static_cast<std::size_t>(which)];
  if (!statement) {
    const std::string text = statementIn(which, Dialect::Sqlite);
    if (sqlite3_prepare_v3(db_, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
        SQLITE_OK) {
      fail();
    }
  }
  return statement;
}

void SqliteConnection::fail() const {
  throw StoreUnavailable(std::string("the board database: ") + sqlite3_errmsg(db_));
}

int SqliteConnection::changes() const {
  return sqlite3_changes(db_);
}

}  // namespace board
