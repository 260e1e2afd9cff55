#pragma once

#include <memory>
#include <string>

#include "board/board_store.h"
#include "board/connection_pool.h"

namespace board {

class PostgresConnection;

// The board on a PostgreSQL server, shared by every board process that names it. A few
// connections are kept open; one found broken (the server restarted) is dropped and a fresh one
// made on the next call, and a call that cannot reach the server throws StoreUnavailable.
class PostgresStore : public BoardStore {
 public:
  static constexpr std::size_t kDefaultConnections = 4;

  // `url`: a libpq connection URI. Applies the schema's migrations before it returns.
  explicit PostgresStore(std::string url, std::size_t maxConnections = kDefaultConnections);
  ~PostgresStore() override;

  bool storeTape(const std::string& digest, std::string_view tape,
                 const std::vector<verify::Run>& runs, std::int64_t submittedAt) override;
  std::vector<verify::Run> runsOfTape(const std::string& digest) override;
  std::vector<ListedRun> board(const BoardQuery& query) override;
  std::optional<std::string> tape(const std::string& digest) override;

 private:
  template <class Work>
  auto withConnection(Work work);

  std::string url_;
  ConnectionPool<PostgresConnection> pool_;
};

}  // namespace board
