#include "board/sqlite_store.h"

#include <utility>

#include "board/sqlite_connection.h"

namespace board {

SqliteStore::SqliteStore(std::string path, std::size_t maxConnections)
    : path_(std::move(path)),
      pool_([this] { return std::make_unique<SqliteConnection>(path_); }, maxConnections) {
  applyMigrations();
}

SqliteStore::~SqliteStore() = default;

void SqliteStore::withConnection(StoreConnection::Access access, const Work& work) {
  if (access == StoreConnection::Access::Read) {
    auto connection = pool_.acquire();
    work(*connection);
    return;
  }
  // The turn first, then a connection: writers waiting for their turn hold none a reader needs.
  std::lock_guard<std::mutex> lock(writing_);
  auto connection = pool_.acquire();
  work(*connection);
}

}  // namespace board
