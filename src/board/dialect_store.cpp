#include "board/dialect_store.h"

#include "board/board_limits.h"
#include "board/store_migration.h"

namespace board {

namespace {

using Access = StoreConnection::Access;

verify::Run runAt(const StoreRow& row) {
  verify::Run run;
  run.name = row.text(0).value_or("");
  run.score = static_cast<int>(row.integer(1));
  run.level = static_cast<int>(row.integer(2));
  run.rows = static_cast<int>(row.integer(3));
  run.gameMicros = static_cast<std::uint64_t>(row.integer(4));
  run.seed = static_cast<std::uint64_t>(row.integer(5));
  run.dailyDate = row.text(6);
  run.key = row.text(7).value_or("");
  return run;
}

// The id of the run inserted, none when its key is listed already.
std::optional<std::int64_t> insertRun(StoreTransaction& transaction, const std::string& digest,
                                      std::size_t order, const verify::Run& run,
                                      std::int64_t submittedAt, bool listed) {
  std::optional<std::int64_t> id;
  transaction.run(
      Statement::InsertRun,
      {digest, static_cast<std::int64_t>(order), run.name, run.score, run.level, run.rows,
       static_cast<std::int64_t>(run.gameMicros), static_cast<std::int64_t>(run.seed),
       textOrNull(run.dailyDate), submittedAt, run.key, std::int64_t{listed}},
      [&id](const StoreRow& row) {
        if (!id) id = row.integer(0);
      });
  return id;
}

}  // namespace

void DialectStore::applyMigrations() {
  withConnection(Access::Write, migrateSchema);
}

bool DialectStore::storeTape(const std::string& digest, std::string_view tape,
                             const std::vector<verify::Run>& runs, std::int64_t submittedAt) {
  requireRunKeys(runs);
  bool stored = false;
  withConnection(Access::Write, [&](StoreConnection& connection) {
    const std::unique_ptr<StoreTransaction> transaction = connection.begin(Access::Write);
    if (transaction->run(Statement::InsertTape, {digest, StoreBytes{tape}, submittedAt}) == 0) {
      return;
    }
    // On PostgreSQL a tape listing a key another transaction is listing waits for that one to end
    // and then stores its run unlisted. Two tapes that share keys share every key before them (a
    // key is what the tape answered up to its game's end), in the same order: they never wait on
    // each other both ways.
    for (std::size_t order = 0; order < runs.size(); ++order) {
      const verify::Run& run = runs[order];
      const std::optional<std::int64_t> listedId =
          insertRun(*transaction, digest, order, run, submittedAt, true);
      if (!listedId) {
        if (!insertRun(*transaction, digest, order, run, submittedAt, false)) {
          throw StoreUnavailable("the board database did not store a run");
        }
        continue;  // the game is listed by the tape that brought it first, its daily best too
      }
      if (run.dailyDate) {
        transaction->run(Statement::KeepDailyBest,
                         {*run.dailyDate, run.name, *listedId, run.score});
      }
    }
    transaction->commit();
    stored = true;
  });
  return stored;
}

std::vector<verify::Run> DialectStore::runsOfTape(const std::string& digest) {
  std::vector<verify::Run> runs;
  withConnection(Access::Read, [&](StoreConnection& connection) {
    connection.begin(Access::Read)->run(Statement::RunsOfTape, {digest}, [&](const StoreRow& row) {
      runs.push_back(runAt(row));
    });
  });
  return runs;
}

std::vector<ListedRun> DialectStore::board(const BoardQuery& query) {
  std::vector<ListedRun> listed;
  const auto list = [&listed](const StoreRow& row) {
    listed.push_back(ListedRun{runAt(row), row.text(8).value_or(""), row.integer(9)});
  };
  const int limit = clampedBoardLimit(query.limit);
  withConnection(Access::Read, [&](StoreConnection& connection) {
    const std::unique_ptr<StoreTransaction> transaction = connection.begin(Access::Read);
    if (query.kind == BoardQuery::Kind::Daily) {
      transaction->run(Statement::BoardDaily, {query.date, limit}, list);
    } else {
      transaction->run(Statement::BoardAll, {limit}, list);
    }
  });
  return listed;
}

std::optional<std::string> DialectStore::tape(const std::string& digest) {
  std::optional<std::string> bytes;
  withConnection(Access::Read, [&](StoreConnection& connection) {
    connection.begin(Access::Read)->run(Statement::TapeBytes, {digest}, [&](const StoreRow& row) {
      bytes = row.bytes(0);
    });
  });
  return bytes;
}

// A row written into the migrations' own table and rolled back: a read-only file or server
// refuses the write itself, where the migrations (nothing to apply) would not notice.
void DialectStore::requireWritable() {
  withConnection(Access::Write, [](StoreConnection& connection) {
    connection.begin(Access::Write)
        ->execute("INSERT INTO schema_migrations (version, applied_at) VALUES (-1, 0)");
  });
}

}  // namespace board
