/*
 * Forwards each call to another store and, when that throws StoreUnavailable, records the failure
 * in the request's note and the metrics before the exception goes on to the caller.
 */
#include "board/observed_store.h"

namespace board {

// Returns whatever the call returns, so one without a result, such as requireWritable, fits too.
// Exceptions of other types pass through unrecorded.
template <class Call>
auto ObservedStore::observed(const Call& call) -> decltype(call()) {
  try {
    return call();
  } catch (const StoreUnavailable& failure) {
    noteFailure(failure);
    throw;
  }
}

// The fault is worked out from the failure's text once, so the note and the metric agree on it.
void ObservedStore::noteFailure(const StoreUnavailable& failure) {
  RequestNote& note = requestNote();
  note.fault = storeFaultOf(failure.what());
  note.cause = failure.what();
  metrics_.countStoreError(note.fault);
}

bool ObservedStore::storeTape(const std::string& digest, std::string_view tape,
                              const std::vector<verify::Run>& runs, std::int64_t submittedAt) {
  return observed([&] { return store_.storeTape(digest, tape, runs, submittedAt); });
}

std::vector<verify::Run> ObservedStore::runsOfTape(const std::string& digest) {
  return observed([&] { return store_.runsOfTape(digest); });
}

std::vector<ListedRun> ObservedStore::board(const BoardQuery& query) {
  return observed([&] { return store_.board(query); });
}

std::optional<int> ObservedStore::place(const std::string& key, const BoardQuery& query) {
  return observed([&] { return store_.place(key, query); });
}

std::optional<std::string> ObservedStore::tape(const std::string& digest) {
  return observed([&] { return store_.tape(digest); });
}

void ObservedStore::requireWritable() {
  observed([&] { store_.requireWritable(); });
}

}  // namespace board
