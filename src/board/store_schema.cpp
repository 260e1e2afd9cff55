#include "board/store_schema.h"

#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "board/run_name.h"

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
      // The all-time board lists each name's best too, by the daily board's rule: one table of
      // bests, a row for each name on each board, the all-time board's rows under kAllTimeBoard.
      // A name left empty in the entry is listed as the game's table shows it; the runs stored
      // so are renamed first, so that their bests are those of that name. The bests are made
      // again from the listed runs: highest score, of equal ones the first stored.
      {2, std::string("UPDATE runs SET name = '") + std::string(kEntryLeftEmpty) +
              "' WHERE name = '';"
              "CREATE TABLE best_runs ("
              " board TEXT NOT NULL,"
              " name TEXT NOT NULL,"
              " run_id BIGINT NOT NULL REFERENCES runs (id),"
              " score INTEGER NOT NULL,"
              " PRIMARY KEY (board, name));"
              "CREATE INDEX best_runs_by_score ON best_runs (board, score DESC, run_id);"
              "INSERT INTO best_runs (board, name, run_id, score)"
              " SELECT board, name, id, score FROM (SELECT '" +
              kAllTimeBoard +
              "' AS board, name, id, score,"
              " ROW_NUMBER() OVER (PARTITION BY name ORDER BY score DESC, id) AS rank"
              " FROM runs WHERE listed = 1) AS ranked WHERE rank = 1;"
              "INSERT INTO best_runs (board, name, run_id, score)"
              " SELECT daily_date, name, id, score FROM (SELECT daily_date, name, id, score,"
              " ROW_NUMBER() OVER (PARTITION BY daily_date, name ORDER BY score DESC, id) AS rank"
              " FROM runs WHERE listed = 1 AND daily_date IS NOT NULL) AS ranked WHERE rank = 1;"
              "DROP TABLE daily_best"},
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
    // A better score replaces the name's best on the board; of equal scores the run stored
    // first stays.
    {Statement::KeepBest, "keep_best",
     "INSERT INTO best_runs (board, name, run_id, score) VALUES ($1, $2, $3, $4)"
     " ON CONFLICT (board, name) DO UPDATE SET run_id = excluded.run_id,"
     " score = excluded.score WHERE excluded.score > best_runs.score"
     " OR (excluded.score = best_runs.score AND excluded.run_id < best_runs.run_id)"},
    {Statement::RunsOfTape, "runs_of_tape",
     "SELECT " MOLDRAKE_RUN_COLUMNS " FROM runs WHERE tape_digest = $1 ORDER BY tape_order"},
    {Statement::BoardEveryRun, "board_every_run",
     "SELECT " MOLDRAKE_RUN_COLUMNS " FROM runs WHERE listed = 1 ORDER BY score DESC, id LIMIT $1"},
    {Statement::BoardBest, "board_best",
     "SELECT r.name, r.score, r.level, r.rows_cleared, r.game_micros, r.seed, r.daily_date,"
     " r.run_key, r.tape_digest, r.submitted_at"
     " FROM best_runs AS b JOIN runs AS r ON r.id = b.run_id"
     " WHERE b.board = $1 ORDER BY b.score DESC, b.run_id LIMIT $2"},
    // A place is counted over the index the board is listed by: the runs of higher scores, then
    // those of the same score stored earlier, each a range of it (an OR of the two would not be).
    {Statement::PlaceEveryRun, "place_every_run",
     "WITH me AS (SELECT id, score FROM runs WHERE run_key = $1 AND listed = 1)"
     " SELECT 1 + (SELECT COUNT(*) FROM runs WHERE listed = 1 AND score > me.score)"
     " + (SELECT COUNT(*) FROM runs WHERE listed = 1 AND score = me.score AND id < me.id)"
     " FROM me"},
    {Statement::PlaceBest, "place_best",
     "WITH me AS (SELECT b.run_id AS id, b.score FROM runs AS r"
     " JOIN best_runs AS b ON b.board = $2 AND b.name = r.name AND b.run_id = r.id"
     " WHERE r.run_key = $1 AND r.listed = 1)"
     " SELECT 1 + (SELECT COUNT(*) FROM best_runs WHERE board = $2 AND score > me.score)"
     " + (SELECT COUNT(*) FROM best_runs WHERE board = $2 AND score = me.score"
     " AND run_id < me.id)"
     " FROM me"},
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
