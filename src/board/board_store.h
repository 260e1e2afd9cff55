#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "verify/tape_verdict.h"

namespace board {

// A run as the board lists it.
struct ListedRun {
  verify::Run run;
  std::string digest;            // the tape it came from
  std::int64_t submittedAt = 0;  // Unix seconds, when the tape was first stored
};

struct BoardQuery {
  enum class Kind { All, Daily };
  Kind kind = Kind::All;
  std::string date;       // "YYYY-MM-DD", for Daily
  int limit = 10;         // 1 to 100
  bool everyRun = false;  // All only: every listed run rather than each name's best
};

// The database went away or refused: the request is answered 503, nothing is half stored.
class StoreUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the board and the tapes are kept. Safe to call from many threads at once.
class BoardStore {
 public:
  virtual ~BoardStore() = default;
  // Stores the tape and its runs in one transaction. Returns false, storing nothing, when a tape
  // of that digest is stored already (by this process or any other on the same database). A run
  // is listed unless a run of its key is listed already (the same game brought by another tape);
  // it is stored either way, an empty name as the game's table shows it (listedName). Throws
  // std::invalid_argument, storing nothing, for a run without a key: that is the caller's fault,
  // and merging it with every other keyless run would hide it.
  virtual bool storeTape(const std::string& digest, std::string_view tape,
                         const std::vector<verify::Run>& runs, std::int64_t submittedAt) = 0;
  // The runs of a stored tape, in the order they were played, listed or not.
  virtual std::vector<verify::Run> runsOfTape(const std::string& digest) = 0;
  // The listed runs, best score first, ties in the order they were stored: each name's best of
  // all time (All), or of that date (Daily); every listed run of all time (All, everyRun).
  virtual std::vector<ListedRun> board(const BoardQuery& query) = 0;
  // The place on `query`'s board (whatever its limit) of the game `key` names, counted from 1;
  // none when the game is not on that board (not listed, not its name's best there).
  virtual std::optional<int> place(const std::string& key, const BoardQuery& query) = 0;
  virtual std::optional<std::string> tape(const std::string& digest) = 0;
  // Throws StoreUnavailable, with the database's reason, when it takes no writes (a read-only
  // file or folder, a server in read-only mode, a role without the right): checked at start,
  // since such a board would refuse every tape. Stores nothing.
  virtual void requireWritable() = 0;
};

// Throws std::invalid_argument when one of `runs` has an empty key (see storeTape).
inline void requireRunKeys(const std::vector<verify::Run>& runs) {
  for (const verify::Run& run : runs) {
    if (run.key.empty()) throw std::invalid_argument("a run without a key cannot be stored");
  }
}

// "sqlite:PATH" (created on first use) or "postgresql://..." (also "postgres://"); the schema's
// migrations are applied before it returns. Throws std::invalid_argument for any other URL.
std::unique_ptr<BoardStore> openStore(const std::string& url);

}  // namespace board
