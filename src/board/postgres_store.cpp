#include "board/postgres_store.h"

#include <chrono>
#include <pqxx/pqxx>
#include <utility>

#include "board/board_limits.h"
#include "board/store_schema.h"

namespace board {

namespace {

// The advisory lock every board process takes to migrate, so only one applies a migration.
constexpr std::int64_t kMigrationLock = 0x4d6f6c4472616b65;  // "MolDrake"

struct NamedStatement {
  const char* name;
  const char* const* text;
};

constexpr NamedStatement kStatements[] = {
    {"schema_version", &sql::kSchemaVersion},
    {"record_migration", &sql::kRecordMigration},
    {"insert_tape", &sql::kInsertTape},
    {"insert_run", &sql::kInsertRun},
    {"keep_daily_best", &sql::kKeepDailyBest},
    {"runs_of_tape", &sql::kRunsOfTape},
    {"board_all", &sql::kBoardAll},
    {"board_daily", &sql::kBoardDaily},
    {"tape_bytes", &sql::kTapeBytes},
};

std::int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

verify::Run runOf(const pqxx::row& row) {
  verify::Run run;
  run.name = row[0].as<std::string>();
  run.score = row[1].as<int>();
  run.level = row[2].as<int>();
  run.rows = row[3].as<int>();
  run.gameMicros = static_cast<std::uint64_t>(row[4].as<std::int64_t>());
  run.seed = static_cast<std::uint64_t>(row[5].as<std::int64_t>());
  if (!row[6].is_null()) run.dailyDate = row[6].as<std::string>();
  run.key = row[7].as<std::string>();
  return run;
}

}  // namespace

// One session with the server, its statements prepared.
class PostgresConnection {
 public:
  explicit PostgresConnection(const std::string& url) : connection(url) {
    for (const NamedStatement& statement : kStatements) {
      connection.prepare(statement.name, statementIn(*statement.text, Dialect::Postgres));
    }
  }
  pqxx::connection connection;
};

namespace {

void migrate(pqxx::connection& connection) {
  {
    pqxx::nontransaction session(connection);
    session.exec_params("SELECT pg_advisory_lock($1)", kMigrationLock);
  }
  try {
    for (;;) {
      pqxx::work transaction(connection);
      transaction.exec(kVersionTableSql);
      const int version = transaction.exec_prepared1("schema_version")[0].as<int>();
      if (version > schemaVersion()) {
        throw StoreUnavailable("the board database is at schema version " +
                               std::to_string(version) + ", newer than this program's " +
                               std::to_string(schemaVersion()));
      }
      if (version == schemaVersion()) {
        transaction.commit();
        break;
      }
      const Migration& migration = migrations()[static_cast<std::size_t>(version)];
      for (const std::string& statement : migrationStatements(migration, Dialect::Postgres)) {
        transaction.exec(statement);
      }
      transaction.exec_prepared("record_migration", migration.version, nowSeconds());
      transaction.commit();
    }
  } catch (...) {
    try {
      pqxx::nontransaction session(connection);
      session.exec_params("SELECT pg_advisory_unlock($1)", kMigrationLock);
    } catch (const pqxx::failure&) {
      // A session that broke has let its lock go with it.
    }
    throw;
  }
  pqxx::nontransaction session(connection);
  session.exec_params("SELECT pg_advisory_unlock($1)", kMigrationLock);
}

}  // namespace

// Runs `work` on a pooled connection. A connection that failed and is no longer open is dropped,
// so the next call opens a fresh one; every failure of the database is StoreUnavailable.
template <class Work>
auto PostgresStore::withConnection(Work work) {
  try {
    auto lease = pool_.acquire();
    try {
      return work(lease->connection);
    } catch (const pqxx::failure&) {
      if (!lease->connection.is_open()) lease.discard();
      throw;
    }
  } catch (const pqxx::failure& failure) {
    throw StoreUnavailable(std::string("the board database: ") + failure.what());
  }
}

PostgresStore::PostgresStore(std::string url, std::size_t maxConnections)
    : url_(std::move(url)),
      pool_([this] { return std::make_unique<PostgresConnection>(url_); }, maxConnections) {
  withConnection([](pqxx::connection& connection) {
    migrate(connection);
    return 0;
  });
}

PostgresStore::~PostgresStore() = default;

bool PostgresStore::storeTape(const std::string& digest, std::string_view tape,
                              const std::vector<verify::Run>& runs, std::int64_t submittedAt) {
  requireRunKeys(runs);
  return withConnection([&](pqxx::connection& connection) {
    pqxx::work transaction(connection);
    const pqxx::binarystring bytes(tape.data(), tape.size());
    const pqxx::result inserted =
        transaction.exec_prepared("insert_tape", digest, bytes, submittedAt);
    if (inserted.affected_rows() == 0) {
      transaction.abort();
      return false;
    }
    // A tape listing a key another transaction is listing waits for that one to end and then
    // stores its run unlisted. Two tapes that share keys share every key before them (a key is
    // what the tape answered up to its game's end), in the same order: they never wait on each
    // other both ways.
    for (std::size_t order = 0; order < runs.size(); ++order) {
      const verify::Run& run = runs[order];
      const auto insertRun = [&](bool listed) {
        return transaction.exec_prepared(
            "insert_run", digest, static_cast<std::int64_t>(order), run.name, run.score, run.level,
            run.rows, static_cast<std::int64_t>(run.gameMicros),
            static_cast<std::int64_t>(run.seed), run.dailyDate ? run.dailyDate->c_str() : nullptr,
            submittedAt, run.key, listed ? 1 : 0);
      };
      const pqxx::result listedRun = insertRun(true);
      if (listedRun.empty()) {
        if (insertRun(false).empty()) throw pqxx::failure("a run was not stored");
        continue;  // the game is listed by the tape that brought it first, its daily best too
      }
      if (run.dailyDate) {
        transaction.exec_prepared("keep_daily_best", *run.dailyDate, run.name,
                                  listedRun[0][0].as<std::int64_t>(), run.score);
      }
    }
    transaction.commit();
    return true;
  });
}

std::vector<verify::Run> PostgresStore::runsOfTape(const std::string& digest) {
  return withConnection([&](pqxx::connection& connection) {
    pqxx::read_transaction transaction(connection);
    std::vector<verify::Run> runs;
    for (const pqxx::row& row : transaction.exec_prepared("runs_of_tape", digest)) {
      runs.push_back(runOf(row));
    }
    return runs;
  });
}

std::vector<ListedRun> PostgresStore::board(const BoardQuery& query) {
  return withConnection([&](pqxx::connection& connection) {
    pqxx::read_transaction transaction(connection);
    const int limit = clampedBoardLimit(query.limit);
    const pqxx::result rows = query.kind == BoardQuery::Kind::Daily
                                  ? transaction.exec_prepared("board_daily", query.date, limit)
                                  : transaction.exec_prepared("board_all", limit);
    std::vector<ListedRun> listed;
    for (const pqxx::row& row : rows) {
      listed.push_back(ListedRun{runOf(row), row[8].as<std::string>(), row[9].as<std::int64_t>()});
    }
    return listed;
  });
}

std::optional<std::string> PostgresStore::tape(const std::string& digest) {
  return withConnection([&](pqxx::connection& connection) -> std::optional<std::string> {
    pqxx::read_transaction transaction(connection);
    const pqxx::result rows = transaction.exec_prepared("tape_bytes", digest);
    if (rows.empty()) return std::nullopt;
    const pqxx::binarystring bytes(rows[0][0]);
    return bytes.str();
  });
}

}  // namespace board
