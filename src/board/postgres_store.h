#pragma once

#include <memory>
#include <string>

#include "board/connection_pool.h"
#include "board/dialect_store.h"

namespace board {

class PostgresConnection;

// The board on a PostgreSQL server, shared by every board process that names it. A few
// connections are kept open; one found broken (the server restarted) is dropped and a fresh one
// made on the next call, and a call that cannot reach the server throws StoreUnavailable.
class PostgresStore : public DialectStore {
 public:
  static constexpr std::size_t kDefaultConnections = 4;

  // `url`: a libpq connection URI. Applies the schema's migrations before it returns.
  explicit PostgresStore(std::string url, std::size_t maxConnections = kDefaultConnections);
  ~PostgresStore() override;

 private:
  void withConnection(StoreConnection::Access access, const Work& work) override;

  std::string url_;
  ConnectionPool<PostgresConnection> pool_;
};

}  // namespace board
