#pragma once

#include <string>
#include <vector>

namespace board {

// The two databases the board runs on. The schema is one; only a few column types are spelled
// differently.
enum class Dialect { Sqlite, Postgres };

struct Migration {
  int version;      // 1, 2, ...: applied in order, each once, each in a transaction of its own
  std::string sql;  // statements separated by ";", the dialect's words still to be filled in
};

// Every migration of the board's schema, oldest first. The newest's version is the schema's.
const std::vector<Migration>& migrations();
int schemaVersion();

// The statements of `migration` in `dialect`, one string a statement.
std::vector<std::string> migrationStatements(const Migration& migration, Dialect dialect);

// The table that holds which migrations were applied, made before any migration runs.
extern const char* const kVersionTableSql;

// The statements the stores run, parameters written $1, $2, ...: each is prepared once a
// connection, and every value from outside is bound to a parameter, never spliced in.
namespace sql {
extern const char* const kSchemaVersion;    // () -> the newest applied version, 0 for none
extern const char* const kRecordMigration;  // (version, applied_at)
extern const char* const kInsertTape;       // (digest, bytes, submitted_at), nothing if stored
extern const char* const kInsertRun;        // (digest, order, name, score, level, rows, micros,
                                            //  seed, daily_date, submitted_at, key, listed)
                                            //  -> id; no row when the key is listed already
extern const char* const kKeepDailyBest;    // (daily_date, name, run id, score)
extern const char* const kRunsOfTape;       // (digest) -> run columns, listed or not
extern const char* const kBoardAll;         // (limit) -> listed run columns
extern const char* const kBoardDaily;       // (date, limit) -> listed run columns
extern const char* const kTapeBytes;        // (digest) -> bytes
}  // namespace sql

// `statement` in `dialect`: SQLite numbers its parameters ?1, ?2, ...
std::string statementIn(const char* statement, Dialect dialect);

}  // namespace board
