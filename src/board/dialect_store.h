#pragma once

#include <functional>

#include "board/board_store.h"
#include "board/store_connection.h"

namespace board {

// The board's rules (which run is listed, each name's best, what a query lists),
// written once over the connections of whichever database a store keeps.
class DialectStore : public BoardStore {
 public:
  bool storeTape(const std::string& digest, std::string_view tape,
                 const std::vector<verify::Run>& runs, std::int64_t submittedAt) final;
  std::vector<verify::Run> runsOfTape(const std::string& digest) final;
  std::vector<ListedRun> board(const BoardQuery& query) final;
  std::optional<int> place(const std::string& key, const BoardQuery& query) final;
  std::optional<std::string> tape(const std::string& digest) final;
  void requireWritable() final;

 protected:
  using Work = std::function<void(StoreConnection&)>;

  // Runs `work` on a connection of the store, throwing StoreUnavailable for any failure of the
  // database. `access` says whether `work` writes.
  virtual void withConnection(StoreConnection::Access access, const Work& work) = 0;
  // For the constructors of the stores.
  void applyMigrations();

 private:
  // withConnection for a write that is one transaction, run again when the database undid it for
  // a conflict with another (StoreConflict), a few times before the conflict is thrown.
  void writing(const Work& work);
};

}  // namespace board
