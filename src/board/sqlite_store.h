#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "board/board_store.h"
#include "board/connection_pool.h"

namespace board {

class SqliteConnection;

// The board in one SQLite file (write-ahead log, so reads go on beside a write). Each call takes
// a connection of its own from a pool; writes of this process take turns, and other processes on
// the same file wait for the file's lock rather than fail.
class SqliteStore : public BoardStore {
 public:
  // Opens (creating it when missing) the file and applies the schema's migrations.
  explicit SqliteStore(std::string path, std::size_t maxConnections = 16);
  ~SqliteStore() override;

  bool storeTape(const std::string& digest, std::string_view tape,
                 const std::vector<verify::Run>& runs, std::int64_t submittedAt) override;
  std::vector<verify::Run> runsOfTape(const std::string& digest) override;
  std::vector<ListedRun> board(const BoardQuery& query) override;
  std::optional<std::string> tape(const std::string& digest) override;

 private:
  std::string path_;
  ConnectionPool<SqliteConnection> pool_;
  std::mutex writing_;
};

}  // namespace board
