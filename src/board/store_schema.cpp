#include "board/store_schema.h"

#include <iterator>
#include <stdexcept>
#include <string_view>

namespace board {

namespace {

// Words the two dialects spell differently, written {LIKE_THIS} in the migrations.
struct DialectWord {
  std::string_view token;
  std::string_view sqlite;
  std::string_view postgres;
};

constexpr DialectWord kDialectWords[] = {
    {"{BYTES}", "BLOB", "BYTEA"},
    {"{ROW_ID}", "INTEGER PRIMARY KEY AUTOINCREMENT", "BIGSERIAL PRIMARY KEY"},
};

std::string inDialect(std::string sql, Dialect dialect) {
  for (const DialectWord& word : kDialectWords) {
    const std::string_view with = dialect == Dialect::Sqlite ? word.sqlite : word.postgres;
    for (std::size_t at = sql.find(word.token); at != std::string::npos;
         at = sql.find(word.token, at + with.size())) {
      sql.replace(at, word.token.size(), with);
    }
  }
  return sql;
}

}  // namespace

const char* const kVersionTableSql =
    "CREATE TABLE IF NOT EXISTS schema_migrations ("
    " version INTEGER PRIMARY KEY,"
    " applied_at BIGINT NOT NULL)";

const std::vector<Migration>& migrations() {
  // Seeds and game times are unsigned 64-bit values kept in a signed BIGINT bit for bit. A run's
  // id is the order runs were stored in: the board's tie-break. A session's tape sent after each
  // of its games holds the earlier games again: every tape keeps all its runs, but a game (its
  // run_key) is listed only by the first tape that brought it, which the partial unique index
  // holds to across every process on the database.
  static const std::vector<Migration> all = {
      {1,
       "CREATE TABLE tapes ("
       " digest TEXT PRIMARY KEY,"
       " bytes {BYTES} NOT NULL,"
       " submitted_at BIGINT NOT NULL);"
       "CREATE TABLE runs ("
       " id {ROW_ID},"
       " tape_digest TEXT NOT NULL REFERENCES tapes (digest),"
       " tape_order INTEGER NOT NULL,"
       " name TEXT NOT NULL,"
       " score INTEGER NOT NULL,"
       " level INTEGER NOT NULL,"
       " rows_cleared INTEGER NOT NULL,"
       " game_micros BIGINT NOT NULL,"
       " seed BIGINT NOT NULL,"
       " daily_date TEXT,"
       " submitted_at BIGINT NOT NULL,"
       " run_key TEXT NOT NULL,"
       " listed INTEGER NOT NULL,"
       " UNIQUE (tape_digest, tape_order));"
       "CREATE UNIQUE INDEX runs_listed_once ON runs (run_key) WHERE listed = 1;"
       "CREATE INDEX runs_by_score ON runs (score DESC, id) WHERE listed = 1;"
       // Each name's best run of each day, kept as runs are stored, so a daily board reads
       // only the rows it lists however many runs the day has.
       "CREATE TABLE daily_best ("
       " daily_date TEXT NOT NULL,"
       " name TEXT NOT NULL,"
       " run_id BIGINT NOT NULL REFERENCES runs (id),"
       " score INTEGER NOT NULL,"
       " PRIMARY KEY (daily_date, name));"
       "CREATE INDEX daily_best_by_score ON daily_best (daily_date, score DESC, run_id)"},
  };
  return all;
}

namespace {

// The columns of a run, in the order the stores read them, then the digest and the time stored.
#define MOLDRAKE_RUN_COLUMNS                                                               \
  "name, score, level, rows_cleared, game_micros, seed, daily_date, run_key, tape_digest," \
  " submitted_at"

struct StatementText {
  Statement statement;
  const char* name;
  const char* sql;
};

// In the order of Statement, which indexes it.
constexpr StatementText kStatementTexts[] = {
    {Statement::SchemaVersion, "schema_version",
     "SELECT COALESCE(MAX(version), 0) FROM schema_migrations"},
    {Statement::RecordMigration, "record_migration",
     "INSERT INTO schema_migrations (version, applied_at) VALUES ($1, $2)"},
    {Statement::InsertTape, "insert_tape",
     "INSERT INTO tapes (digest, bytes, submitted_at) VALUES ($1, $2, $3)"
     " ON CONFLICT (digest) DO NOTHING"},
    // Nothing goes in when the key is listed already, and the store then inserts it unlisted; a
    // run inserted unlisted never meets the index.
    {Statement::InsertRun, "insert_run",
     "INSERT INTO runs (tape_digest, tape_order, name, score, level, rows_cleared, game_micros,"
     " seed, daily_date, submitted_at, run_key, listed)"
     " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)"
     " ON CONFLICT (run_key) WHERE listed = 1 DO NOTHING RETURNING id"},
    // A better score replaces the day's best for the name; of equal scores the run stored first
    // stays.
    {Statement::KeepDailyBest, "keep_daily_best",
     "INSERT INTO daily_best (daily_date, name, run_id, score) VALUES ($1, $2, $3, $4)"
     " ON CONFLICT (daily_date, name) DO UPDATE SET run_id = excluded.run_id,"
     " score = excluded.score WHERE excluded.score > daily_best.score"
     " OR (excluded.score = daily_best.score AND excluded.run_id < daily_best.run_id)"},
    {Statement::RunsOfTape, "runs_of_tape",
     "SELECT " MOLDRAKE_RUN_COLUMNS " FROM runs WHERE tape_digest = $1 ORDER BY tape_order"},
    {Statement::BoardAll, "board_all",
     "SELECT " MOLDRAKE_RUN_COLUMNS " FROM runs WHERE listed = 1 ORDER BY score DESC, id LIMIT $1"},
    {Statement::BoardDaily, "board_daily",
     "SELECT r.name, r.score, r.level, r.rows_cleared, r.game_micros, r.seed, r.daily_date,"
     " r.run_key, r.tape_digest, r.submitted_at"
     " FROM daily_best AS b JOIN runs AS r ON r.id = b.run_id"
     " WHERE b.daily_date = $1 ORDER BY b.score DESC, b.run_id LIMIT $2"},
    {Statement::TapeBytes, "tape_bytes", "SELECT bytes FROM tapes WHERE digest = $1"},
};

#undef MOLDRAKE_RUN_COLUMNS

constexpr bool everyStatementAtItsIndex() {
  if (std::size(kStatementTexts) != kStatementCount) return false;
  for (std::size_t i = 0; i < kStatementCount; ++i) {
    if (static_cast<std::size_t>(kStatementTexts[i].statement) != i) return false;
  }
  return true;
}
static_assert(everyStatementAtItsIndex(), "kStatementTexts is indexed by Statement");

const StatementText& textOf(Statement statement) {
  return kStatementTexts[static_cast<std::size_t>(statement)];
}

}  // namespace

const char* statementName(Statement statement) {
  return textOf(statement).name;
}

std::string statementIn(Statement statement, Dialect dialect) {
  std::string text = textOf(statement).sql;
  if (dialect == Dialect::Sqlite) {
    for (char& c : text) {
      if (c == '$') c = '?';
    }
  }
  return text;
}

int schemaVersion() {
  return migrations().back().version;
}

std::vector<std::string> migrationStatements(const Migration& migration, Dialect dialect) {
  const std::string sql = inDialect(migration.sql, dialect);
  std::vector<std::string> statements;
  std::size_t start = 0;
  while (start < sql.size()) {
    std::size_t end = sql.find(';', start);
    if (end == std::string::npos) end = sql.size();
    if (end > start) statements.push_back(sql.substr(start, end - start));
    start = end + 1;
  }
  if (statements.empty()) throw std::logic_error("a migration without statements");
  return statements;
}

}  // namespace board
