#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "board/board_metrics.h"
#include "board/board_store.h"
#include "board/rate_limiter.h"
#include "board/reply.h"
#include "board/verifier_pool.h"

namespace board {

// A tape sent to POST /api/tapes.
struct SubmitRequest {
  std::string address;           // the client's, for its rate
  std::string_view body;         // the tape's bytes
  std::int64_t unixSeconds = 0;  // when it came (the UTC day of a daily run)
  double steadySeconds = 0;      // when it came, on a steady clock (the rate)
};

struct SubmitPolicy {
  std::size_t maxTapeBytes = std::size_t{1} << 20;  // over an hour of play (13 KB a minute)
  // The bytes of tapes one address may send in an hour, so that no one address fills the disk.
  std::size_t maxBytesPerHour = std::size_t{16} << 20;
  std::size_t maxClients = 10000;  // addresses whose bytes are counted
  int busyRetrySeconds = 5;        // Retry-After when the verifiers or the database are busy
  // A tape's digest, taken once and before its replay: a tape stored already is answered from
  // the store without playing it again (resending a long tape costs nothing), and a new one is
  // stored under it, so the verifier need not take it too. None: every tape is played, and
  // stored under the digest its verdict gives.
  std::function<std::string(std::string_view)> digestOf;
};

// Verifies a tape on the pool and stores its runs: 201 with the runs and their places, 200 with
// the stored runs for a tape stored already, 422 with the replay's message for a tape refused,
// 413 past the size, 429 past the client's rate or its bytes for the hour, 503 with Retry-After
// when the verifiers' queue is full or the database is away. Nothing is stored unless the answer is
// 201.
class SubmitHandler {
 public:
  // `metrics`, when given, counts each tape's outcome.
  SubmitHandler(BoardStore& store, VerifierPool& pool, RateLimiter& limiter, SubmitPolicy policy,
                BoardMetrics* metrics = nullptr);

  Reply handle(const SubmitRequest& request);
  const SubmitPolicy& policy() const { return policy_; }

 private:
  Reply runsReply(int status, const std::string& digest, const std::vector<verify::Run>& runs);
  Reply refused(TapeRefusal why, Reply reply);

  BoardStore& store_;
  VerifierPool& pool_;
  RateLimiter& limiter_;
  SubmitPolicy policy_;
  BoardMetrics* metrics_;
  RateLimiter bytes_;  // each address's bytes, a bucket of an hour's worth
};

// The refusal of a tape past `maxTapeBytes`, the same whoever finds it too long.
Reply tooLargeReply(std::size_t maxTapeBytes);

}  // namespace board
