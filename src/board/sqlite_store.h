#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "board/connection_pool.h"
#include "board/dialect_store.h"

namespace board {

class SqliteConnection;

// The board in one SQLite file (write-ahead log, so reads go on beside a write). Each call takes
// a connection of its own from a pool; writes of this process take turns, and other processes on
// the same file wait for the file's lock rather than fail.
class SqliteStore : public DialectStore {
 public:
  // Opens (creating it when missing) the file and applies the schema's migrations.
  explicit SqliteStore(std::string path, std::size_t maxConnections = 16);
  ~SqliteStore() override;

 private:
  void withConnection(StoreConnection::Access access, const Work& work) override;

  std::string path_;
  ConnectionPool<SqliteConnection> pool_;
  std::mutex writing_;
};

}  // namespace board
