#include "board/postgres_store.h"

#include <utility>

#include "board/postgres_connection.h"

namespace board {

PostgresStore::PostgresStore(std::string url, std::size_t maxConnections)
    : url_(std::move(url)),
      pool_([this] { return std::make_unique<PostgresConnection>(url_); }, maxConnections) {
  applyMigrations();
}

PostgresStore::~PostgresStore() = default;

// A connection that failed and is no longer open is dropped, so the next call opens a fresh one.
// Reads and writes alike: the server keeps writers apart.
void PostgresStore::withConnection(StoreConnection::Access, const Work& work) {
  try {
    auto lease = pool_.acquire();
    try {
      work(*lease);
    } catch (const pqxx::failure&) {
      if (!lease->isOpen()) lease.discard();
      throw;
    }
  } catch (const pqxx::deadlock_detected& conflict) {
    throw StoreConflict(std::string("the board database: ") + conflict.what());
  } catch (const pqxx::serialization_failure& conflict) {
    throw StoreConflict(std::string("the board database: ") + conflict.what());
  } catch (const pqxx::failure& failure) {
    throw StoreUnavailable(std::string("the board database: ") + failure.what());
  }
}

}  // namespace board
