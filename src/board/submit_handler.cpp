/*
 * Turns a posted tape into an HTTP answer, running the cheap checks before the costly replay. A
 * request passes the address's rate, the size limit, the hourly bytes and, when the policy can
 * take a digest, a lookup of tapes stored already; then the pool replays it and its runs are
 * checked and stored. Each refusal goes through one helper that counts it, and both successes, new
 * tape or known one, share one builder of the reply. The calling thread waits for the replay, so
 * the pool's bounded queue decides how many can wait here.
 */
#include "board/submit_handler.h"

#include <optional>
#include <utility>

#include "board/board_dates.h"
#include "board/board_json.h"
#include "board/run_name.h"

namespace board {

namespace {

// A missing place becomes an explicit null, so the key is present in each run of the answer.
nlohmann::json placeJson(const std::optional<int>& place) {
  return place ? nlohmann::json(*place) : nlohmann::json(nullptr);
}

Reply refusal(int status, std::string_view message) {
  return Reply{status, "application/json", errorBody(message), {}};
}

Reply busy(int retrySeconds, std::string_view message) {
  Reply reply = refusal(503, message);
  reply.headers.emplace_back("Retry-After", std::to_string(retrySeconds));
  return reply;
}

}  // namespace

Reply tooLargeReply(std::size_t maxTapeBytes) {
  return refusal(413, "a tape is at most " + std::to_string(maxTapeBytes) + " bytes");
}

// `bytes_` gets a sixtieth of the hourly allowance as its refill and the whole of it as its
// bucket. With the default 16 MiB, an address can send sixteen tapes of the full 1 MiB at once
// before it has to wait.
SubmitHandler::SubmitHandler(BoardStore& store, VerifierPool& pool, RateLimiter& limiter,
                             SubmitPolicy policy, BoardMetrics* metrics)
    : store_(store),
      pool_(pool),
      limiter_(limiter),
      policy_(policy),
      metrics_(metrics),
      bytes_({static_cast<double>(policy.maxBytesPerHour) / 60,
              static_cast<double>(policy.maxBytesPerHour), policy.maxClients}) {}

// Both vectors are sized before the first lookup, so a throw midway keeps the places found so far
// and leaves the others null: if the second of three runs fails, the first still shows its place.
Reply SubmitHandler::runsReply(int status, const std::string& digest,
                               const std::vector<verify::Run>& runs) {
  // The tape is stored by now: a database gone away while the places are looked up leaves them
  // null rather than the answer a refusal. A run's place is that of its game on the board of
  // every run, where each stored run has one; its daily place is on its day's board, which lists
  // each name's best.
  std::vector<std::optional<int>> places(runs.size());
  std::vector<std::optional<int>> dailyPlaces(runs.size());
  try {
    for (std::size_t r = 0; r < runs.size(); ++r) {
      places[r] = store_.place(runs[r].key, {BoardQuery::Kind::All, "", 1, true});
      if (runs[r].dailyDate) {
        dailyPlaces[r] = store_.place(runs[r].key, {BoardQuery::Kind::Daily, *runs[r].dailyDate});
      }
    }
  } catch (const StoreUnavailable&) {
  }
  nlohmann::json list = nlohmann::json::array();
  for (std::size_t r = 0; r < runs.size(); ++r) {
    nlohmann::json run = verify::runJson(runs[r]);
    run["place"] = placeJson(places[r]);
    run["dailyPlace"] = placeJson(dailyPlaces[r]);
    list.push_back(std::move(run));
  }
  return Reply{status,
               "application/json",
               verify::jsonText({{"digest", digest}, {"tape", tapePath(digest)}, {"runs", list}}),
               {}};
}

// Hands `reply` back unchanged, so a caller can count and return in one expression; without
// metrics it only passes the reply on.
Reply SubmitHandler::refused(TapeRefusal why, Reply reply) {
  if (metrics_) metrics_->countRefused(why);
  return reply;
}

Reply SubmitHandler::handle(const SubmitRequest& request) {
  // Asked before the size or the store, so oversized tapes and ones stored already count towards
  // the address's rate too.
  if (!limiter_.take(request.address, request.steadySeconds)) {
    Reply reply = refusal(429, "too many tapes from this address; try again later");
    reply.headers.emplace_back("Retry-After", std::to_string(limiter_.secondsUntilToken(
                                                  request.address, request.steadySeconds)));
    return refused(TapeRefusal::Rate, std::move(reply));
  }
  // Stands before the hourly count, so a tape too long to be taken is not charged to the address's
  // bytes.
  if (request.body.size() > policy_.maxTapeBytes)
    return refused(TapeRefusal::TooLarge, tooLargeReply(policy_.maxTapeBytes));
  const double bytes = static_cast<double>(request.body.size());
  // The cost here is the tape's length rather than one token, and the wait must be asked for that
  // same cost. A tape sent again is charged again, since the store is looked at only afterwards.
  if (!bytes_.take(request.address, request.steadySeconds, bytes)) {
    Reply reply =
        refusal(429, "this address has sent its " + std::to_string(policy_.maxBytesPerHour) +
                         " bytes of tapes for the hour; try again later");
    reply.headers.emplace_back("Retry-After", std::to_string(bytes_.secondsUntilToken(
                                                  request.address, request.steadySeconds, bytes)));
    return refused(TapeRefusal::HourlyBytes, std::move(reply));
  }
  // Stays empty without `digestOf`; a tape stored already is then noticed only when storeTape
  // returns false, after its replay.
  std::optional<std::string> digest;
  if (policy_.digestOf) {
    digest = policy_.digestOf(request.body);
    try {
      // Every stored tape has a run: none means not stored.
      std::vector<verify::Run> stored = store_.runsOfTape(*digest);
      // Answers without touching the pool. Since runsReply catches StoreUnavailable itself, the
      // handler below sees only a failure of runsOfTape.
      if (!stored.empty()) return runsReply(200, *digest, stored);
    } catch (const StoreUnavailable&) {
      // Stopping here spares the verifiers a replay whose result could not be stored while the
      // database is away.
      return refused(
          TapeRefusal::Store,
          busy(policy_.busyRetrySeconds, "the board's database is unavailable; try again later"));
    }
  }
  // `body` is only a view, so the pool gets a copy that its worker thread can own.
  std::optional<std::future<verify::Verdict>> pending = pool_.trySubmit(std::string(request.body));
  if (!pending) {
    requestNote() = {Fault::QueueFull, std::to_string(pool_.waiting()) + " tapes wait already"};
    return refused(TapeRefusal::Busy,
                   busy(policy_.busyRetrySeconds, "the verifiers are busy; try again later"));
  }
  // Blocks until a worker is done; an exception thrown by the verifier comes out of get() here.
  verify::Verdict verdict = pending->get();
  if (!verdict.accepted) return refused(TapeRefusal::Replay, refusal(422, verdict.message));
  if (metrics_) metrics_->countVerified();
  // Stores the tape under the same digest the lookup used, so a later resend finds it. `digest` is
  // moved from here, and the code below uses `verdict.digest` alone.
  if (digest) verdict.digest = std::move(*digest);
  // Works on the verdict's runs in place, so the changed names and dates reach both the store and
  // the answer. One name refused turns down the whole tape, which is why this loop ends before
  // anything is stored.
  for (verify::Run& run : verdict.runs) {
    if (!gameTakesName(run.name)) {
      return refused(TapeRefusal::Name,
                     refusal(422, "a run's name is not one the game's entry takes"));
    }
    run.name = listedName(run.name);  // the answer names it as the store keeps it
    if (run.dailyDate && !countsOnDailyBoard(*run.dailyDate, request.unixSeconds)) {
      run.dailyDate.reset();  // sent too late (or too early) for its day: the all-time board only
    }
  }
  try {
    // False means the tape is there already. Two copies sent together can both miss the lookup and
    // both be replayed; the first to be stored gets 201, the other 200 with the stored runs.
    if (!store_.storeTape(verdict.digest, request.body, verdict.runs, request.unixSeconds)) {
      return runsReply(200, verdict.digest, store_.runsOfTape(verdict.digest));
    }
  } catch (const StoreUnavailable&) {
    return refused(
        TapeRefusal::Store,
        busy(policy_.busyRetrySeconds, "the board's database is unavailable; try again later"));
  }
  // The places are looked up after the store has the runs, so they take this tape into account.
  return runsReply(201, verdict.digest, verdict.runs);
}

}  // namespace board
