#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "board/request_log.h"

namespace board {

// Why a tape sent was not listed, in a fixed few words: the free text of a replay's refusal has
// no place in a metric's labels.
enum class TapeRefusal {
  TooLarge,     // past the size
  Rate,         // past the client's tapes a minute
  HourlyBytes,  // past the client's bytes an hour
  Replay,       // the replay refused it
  Name,         // a run's name the game's entry does not take
  Busy,         // the verifiers' queue was full
  Store,        // the database was unavailable
};
inline constexpr std::size_t kTapeRefusals = 7;
const char* tapeRefusalLabel(TapeRefusal refusal);

// The board's counts since it started, in Prometheus' text format for GET /metrics. Safe from any
// thread.
class BoardMetrics {
 public:
  // The upper bounds of the verification histogram's buckets, in seconds.
  static constexpr std::array<double, 12> kVerifyBuckets = {0.005, 0.01, 0.025, 0.05, 0.1, 0.25,
                                                            0.5,   1,    2.5,   5,    10,  30};

  void countRequest(const std::string& route, int status);
  void countVerified();
  void countRefused(TapeRefusal refusal);
  void countStoreError(Fault fault);
  void observeVerification(double seconds);

  // The exposition, with the gauges read now.
  std::string text(std::size_t queueDepth, std::size_t busyWorkers) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, int>, std::uint64_t> requests_;
  std::uint64_t verified_ = 0;
  std::array<std::uint64_t, kTapeRefusals> refused_{};
  std::map<Fault, std::uint64_t> storeErrors_;
  std::array<std::uint64_t, kVerifyBuckets.size()> verifyBuckets_{};  // each bucket's own count
  std::uint64_t verifyCount_ = 0;
  double verifySeconds_ = 0;
};

// The route a path is counted under: one of the board's addresses, "page" for the game's files
// with a web folder, "other" for the rest; never the path itself, whose variety has no bound.
std::string routeOf(const std::string& path, bool servesPage);

}  // namespace board
