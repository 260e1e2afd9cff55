#include "board/dialect_store.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <tuple>

#include "board/board_limits.h"
#include "board/run_name.h"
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

// How many times a write the database undid for a conflict with another is tried in all, and
// the longest first pause before the next try: a pause of a random length, doubled each time,
// so that the two writers that met are unlikely to meet again.
constexpr int kWriteAttempts = 5;
constexpr int kFirstPauseMicros = 2000;

void pauseBeforeAttempt(int attempt) {
  thread_local std::minstd_rand random(std::random_device{}());
  std::uniform_int_distribution<int> micros(0, kFirstPauseMicros << (attempt - 1));
  std::this_thread::sleep_for(std::chrono::microseconds(micros(random)));
}

// A run a tape lists that may be its name's best on one board.
struct Best {
  std::string board;
  std::string name;
  std::int64_t runId;
  int score;
};

// The tape's best of each name on each board, in the order every writer takes those rows: two
// tapes naming the same players in other orders would otherwise each hold a row the other
// waits for.
std::vector<Best> bestsInLockOrder(std::vector<Best> bests) {
  std::sort(bests.begin(), bests.end(), [](const Best& a, const Best& b) {
    return std::tie(a.board, a.name, b.score, a.runId) <
           std::tie(b.board, b.name, a.score, b.runId);
  });
  bests.erase(std::unique(bests.begin(), bests.end(),
                          [](const Best& a, const Best& b) {
                            return a.board == b.board && a.name == b.name;
                          }),
              bests.end());
  return bests;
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

// Which board of best_runs `query` lists.
std::string_view boardOf(const BoardQuery& query) {
  return query.kind == BoardQuery::Kind::Daily ? std::string_view(query.date) : kAllTimeBoard;
}

bool everyRunOf(const BoardQuery& query) {
  return query.kind == BoardQuery::Kind::All && query.everyRun;
}

}  // namespace

void DialectStore::applyMigrations() {
  withConnection(Access::Write, migrateSchema);
}

void DialectStore::writing(const Work& work) {
  for (int attempt = 1;; ++attempt) {
    try {
      withConnection(Access::Write, work);
      return;
    } catch (const StoreConflict&) {
      if (attempt == kWriteAttempts) throw;
    }
    pauseBeforeAttempt(attempt);
  }
}

bool DialectStore::storeTape(const std::string& digest, std::string_view tape,
                             const std::vector<verify::Run>& given, std::int64_t submittedAt) {
  requireRunKeys(given);
  std::vector<verify::Run> runs = given;
  for (verify::Run& run : runs) run.name = listedName(run.name);
  bool stored = false;
  writing([&](StoreConnection& connection) {
    const std::unique_ptr<StoreTransaction> transaction = connection.begin(Access::Write);
    if (transaction->run(Statement::InsertTape, {digest, StoreBytes{tape}, submittedAt}) == 0) {
      return;
    }
    // On PostgreSQL a tape listing a key another transaction is listing waits for that one to end
    // and then stores its run unlisted. Two tapes that share keys share every key before them (a
    // key is what the tape answered up to its game's end), in the same order: they never wait on
    // each other both ways. The bests come after every run, so no tape waiting for a key holds
    // one of them.
    std::vector<Best> bests;
    for (std::size_t order = 0; order < runs.size(); ++order) {
      const verify::Run& run = runs[order];
      const std::optional<std::int64_t> listedId =
          insertRun(*transaction, digest, order, run, submittedAt, true);
      if (!listedId) {
        if (!insertRun(*transaction, digest, order, run, submittedAt, false)) {
          throw StoreUnavailable("the board database did not store a run");
        }
        continue;  // the game is listed by the tape that brought it first, its bests too
      }
      bests.push_back({kAllTimeBoard, run.name, *listedId, run.score});
      if (run.dailyDate) bests.push_back({*run.dailyDate, run.name, *listedId, run.score});
    }
    for (const Best& best : bestsInLockOrder(std::move(bests))) {
      transaction->run(Statement::KeepBest, {best.board, best.name, best.runId, best.score});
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
    if (everyRunOf(query)) {
      transaction->run(Statement::BoardEveryRun, {limit}, list);
    } else {
      transaction->run(Statement::BoardBest, {boardOf(query), limit}, list);
    }
  });
  return listed;
}

std::optional<int> DialectStore::place(const std::string& key, const BoardQuery& query) {
  std::optional<int> place;
  const auto read = [&place](const StoreRow& row) { place = static_cast<int>(row.integer(0)); };
  withConnection(Access::Read, [&](StoreConnection& connection) {
    const std::unique_ptr<StoreTransaction> transaction = connection.begin(Access::Read);
    if (everyRunOf(query)) {
      transaction->run(Statement::PlaceEveryRun, {key}, read);
    } else {
      transaction->run(Statement::PlaceBest, {key, boardOf(query)}, read);
    }
  });
  return place;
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
