#pragma once

#include "board/board_metrics.h"
#include "board/board_store.h"

namespace board {

// A store that tells of each of its failures: counted in the metrics, and noted on the request
// being answered (requestNote()) for its log line, before the failure goes on as it was.
class ObservedStore : public BoardStore {
 public:
  ObservedStore(BoardStore& store, BoardMetrics& metrics) : store_(store), metrics_(metrics) {}

  bool storeTape(const std::string& digest, std::string_view tape,
                 const std::vector<verify::Run>& runs, std::int64_t submittedAt) override;
  std::vector<verify::Run> runsOfTape(const std::string& digest) override;
  std::vector<ListedRun> board(const BoardQuery& query) override;
  std::optional<int> place(const std::string& key, const BoardQuery& query) override;
  std::optional<std::string> tape(const std::string& digest) override;
  void requireWritable() override;

  // Notes and counts `failure`, for a caller that meets one outside these calls.
  void noteFailure(const StoreUnavailable& failure);

 private:
  template <class Call>
  auto observed(const Call& call) -> decltype(call());

  BoardStore& store_;
  BoardMetrics& metrics_;
};

}  // namespace board
