#pragma once

#include <pqxx/pqxx>
#include <string>

#include "board/store_connection.h"

namespace board {

// One session with the board's PostgreSQL server, its statements prepared.
class PostgresConnection : public StoreConnection {
 public:
  // `url`: a libpq connection URI.
  explicit PostgresConnection(const std::string& url);

  Dialect dialect() const override { return Dialect::Postgres; }
  std::unique_ptr<StoreTransaction> begin(Access access) override;
  // Transactions at READ COMMITTED would let two processes both find a migration missing:
  // migrating takes a lock of the server's, every board process the same one.
  void excludingOtherMigrations(const std::function<void()>& migrate) override;

  // False once the session broke (the server restarted): the connection is no use any more.
  bool isOpen() const { return connection_.is_open(); }

 private:
  pqxx::connection connection_;
};

}  // namespace board
