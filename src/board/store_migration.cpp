/*
 * Brings a database up to the newest schema one write transaction at a time, each reading the
 * version reached, applying the next migration and recording it in the same commit, so a failure
 * keeps the earlier migrations and a later call resumes after them.
 */
#include "board/store_migration.h"

#include <chrono>
#include <string>

#include "board/board_store.h"

namespace board {

namespace {

std::int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int schemaVersionIn(StoreTransaction& transaction) {
  int version = 0;
  transaction.run(Statement::SchemaVersion, {},
                  [&](const StoreRow& row) { version = static_cast<int>(row.integer(0)); });
  return version;
}

}  // namespace

void migrateSchema(StoreConnection& connection) {
  connection.excludingOtherMigrations([&connection] {
    for (;;) {
      const std::unique_ptr<StoreTransaction> transaction =
          connection.begin(StoreConnection::Access::Write);
      // Must come before the version is read, as a new database has no table to read it from.
      transaction->execute(kVersionTableSql);
      const int version = schemaVersionIn(*transaction);
      if (version > schemaVersion()) {
        throw StoreUnavailable("the board database is at schema version " +
                               std::to_string(version) + ", newer than this program's " +
                               std::to_string(schemaVersion()));
      }
      if (version == schemaVersion()) {
        transaction->commit();
        return;
      }
      // Versions count from 1 and the list from 0, so the version reached indexes the next
      // migration: at 1, entry [1] is version 2.
      const Migration& migration = migrations()[static_cast<std::size_t>(version)];
      for (const std::string& statement : migrationStatements(migration, connection.dialect())) {
        transaction->execute(statement);
      }
      transaction->run(Statement::RecordMigration, {std::int64_t{migration.version}, nowSeconds()});
      transaction->commit();
    }
  });
}

}  // namespace board
