#pragma once

#include <cstddef>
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

// The board a row of best_runs is on when it is not a daily board (whose rows hold its date).
inline constexpr const char* kAllTimeBoard = "all";

// The table that holds which migrations were applied, made before any migration runs.
extern const char* const kVersionTableSql;

// The statements the stores run, parameters written $1, $2, ...: each is prepared once a
// connection, and every value from outside is bound to a parameter, never spliced in.
enum class Statement {
  SchemaVersion,    // () -> the newest applied version, 0 for none
  RecordMigration,  // (version, applied_at)
  InsertTape,       // (digest, bytes, submitted_at), nothing if stored
  InsertRun,        // (digest, order, name, score, level, rows, micros, seed, daily_date,
                    //  submitted_at, key, listed) -> id; no row when the key is listed already
  KeepBest,         // (board, name, run id, score): the run if it beats the name's best there
  RunsOfTape,       // (digest) -> run columns, listed or not
  BoardEveryRun,    // (limit) -> listed run columns, every listed run of all time
  BoardBest,        // (board, limit) -> listed run columns, each name's best on the board
  PlaceEveryRun,    // (key) -> the place among every listed run; no row when not listed
  PlaceBest,        // (key, board) -> the place among the names' best; no row when not a best
  TapeBytes,        // (digest) -> bytes
};
inline constexpr std::size_t kStatementCount = static_cast<std::size_t>(Statement::TapeBytes) + 1;

// The name `statement` is prepared under, for a database that keeps them by name.
const char* statementName(Statement statement);

// `statement` in `dialect`: SQLite numbers its parameters ?1, ?2, ...
std::string statementIn(Statement statement, Dialect dialect);

}  // namespace board
