/*
 * Keeps running counts of the board's requests, tapes, replays and store errors, and writes them
 * out as Prometheus text. The counting methods and text() share one mutex, so they may be called
 * from different threads. Counts only grow and start at zero with the object, while the two gauges
 * are handed to text() by its caller. Labels come from small fixed sets, through tapeRefusalLabel
 * and routeOf, which keeps the number of series bounded.
 */
#include "board/board_metrics.h"

#include <cstdio>

namespace board {

namespace {

// The kinds text() writes, each even at zero. A kind left out here would be counted but never
// shown.
constexpr Fault kStoreFaults[] = {Fault::DiskFull, Fault::ReadOnly, Fault::Unreachable,
                                  Fault::Other};

// A label's value as the format writes it.
std::string quoted(const std::string& value) {
  std::string out = "\"";
  for (const char c : value) {
    // A backslash or quote inside the value would end or garble the label, so a"b is written as
    // "a\"b".
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + '"';
}

std::string number(double value) {
  char text[32];
  // Up to nine significant digits without trailing zeros: 0.005 stays 0.005 and 30.0 becomes 30.
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// Call it once per metric, ahead of its samples. The help text goes out unescaped, so it must hold
// no newline or backslash.
void family(std::string& out, const char* name, const char* type, const char* help) {
  out += std::string("# HELP ") + name + ' ' + help + '\n';
  out += std::string("# TYPE ") + name + ' ' + type + '\n';
}

}  // namespace

const char* tapeRefusalLabel(TapeRefusal refusal) {
  switch (refusal) {
    case TapeRefusal::TooLarge:
      return "too_large";
    case TapeRefusal::Rate:
      return "rate";
    case TapeRefusal::HourlyBytes:
      return "hourly_bytes";
    case TapeRefusal::Replay:
      return "replay";
    case TapeRefusal::Name:
      return "name";
    case TapeRefusal::Busy:
      return "busy";
    // Leaves the switch for the return below, which gives every path a value without a default
    // that would hide a missing case from compiler warnings.
    case TapeRefusal::Store:
      break;
  }
  return "store";
}

void BoardMetrics::countRequest(const std::string& route, int status) {
  const std::lock_guard lock(mutex_);
  // A new pair starts at zero and stays for the object's life, so pass a route from routeOf, not a
  // raw path.
  ++requests_[{route, status}];
}

void BoardMetrics::countVerified() {
  const std::lock_guard lock(mutex_);
  ++verified_;
}

void BoardMetrics::countRefused(TapeRefusal refusal) {
  const std::lock_guard lock(mutex_);
  // The enum's value is the index: the enumerators must run from 0 without gaps, and kTapeRefusals
  // must grow with them.
  ++refused_[static_cast<std::size_t>(refusal)];
}

void BoardMetrics::countStoreError(Fault fault) {
  const std::lock_guard lock(mutex_);
  ++storeErrors_[fault];
}

void BoardMetrics::observeVerification(double seconds) {
  const std::lock_guard lock(mutex_);
  ++verifyCount_;
  verifySeconds_ += seconds;
  for (std::size_t b = 0; b < kVerifyBuckets.size(); ++b) {
    // Bounds are inclusive and only the first that fits is counted: 0.03 s goes to the 0.05 bucket
    // alone. A replay of more than 30 s fits none and shows only in the count and the sum.
    if (seconds <= kVerifyBuckets[b]) {
      ++verifyBuckets_[b];
      break;
    }
  }
}

std::string BoardMetrics::text(std::size_t queueDepth, std::size_t busyWorkers) const {
  // Held for the whole text, so that the histogram's buckets, sum and count agree with each other.
  const std::lock_guard lock(mutex_);
  std::string out;
  family(out, "moldrake_board_requests_total", "counter",
         "Requests answered, by route and status.");
  for (const auto& [key, count] : requests_) {
    out += "moldrake_board_requests_total{route=" + quoted(key.first) +
           ",status=" + quoted(std::to_string(key.second)) + "} " + std::to_string(count) + '\n';
  }
  family(out, "moldrake_board_tapes_verified_total", "counter",
         "Tapes replayed and found to hold a run.");
  out += "moldrake_board_tapes_verified_total " + std::to_string(verified_) + '\n';
  family(out, "moldrake_board_tapes_refused_total", "counter", "Tapes refused, by reason.");
  for (std::size_t r = 0; r < kTapeRefusals; ++r) {
    out += std::string("moldrake_board_tapes_refused_total{reason=") +
           quoted(tapeRefusalLabel(static_cast<TapeRefusal>(r))) + "} " +
           std::to_string(refused_[r]) + '\n';
  }
  family(out, "moldrake_board_verifier_queue_depth", "gauge", "Tapes waiting for a verifier.");
  out += "moldrake_board_verifier_queue_depth " + std::to_string(queueDepth) + '\n';
  family(out, "moldrake_board_verifier_busy_workers", "gauge", "Verifiers replaying a tape.");
  out += "moldrake_board_verifier_busy_workers " + std::to_string(busyWorkers) + '\n';
  family(out, "moldrake_board_verification_seconds", "histogram",
         "Time to replay one tape, in seconds.");
  // The format wants cumulative buckets, so the own counts are summed on the way: 2, 0, 3 are
  // written as 2, 2, 5.
  std::uint64_t below = 0;
  for (std::size_t b = 0; b < kVerifyBuckets.size(); ++b) {
    below += verifyBuckets_[b];
    out += "moldrake_board_verification_seconds_bucket{le=" + quoted(number(kVerifyBuckets[b])) +
           "} " + std::to_string(below) + '\n';
  }
  // Taken from the full count, which includes the replays slower than the last bound.
  out += "moldrake_board_verification_seconds_bucket{le=\"+Inf\"} " + std::to_string(verifyCount_) +
         '\n';
  out += "moldrake_board_verification_seconds_sum " + number(verifySeconds_) + '\n';
  out += "moldrake_board_verification_seconds_count " + std::to_string(verifyCount_) + '\n';
  family(out, "moldrake_board_store_errors_total", "counter",
         "Calls to the database that failed, by kind.");
  for (const Fault fault : kStoreFaults) {
    // Looked up with find, since this method is const and operator[] would insert; a kind not yet
    // seen is written as 0.
    const auto it = storeErrors_.find(fault);
    out += std::string("moldrake_board_store_errors_total{kind=") + quoted(faultLabel(fault)) +
           "} " + std::to_string(it == storeErrors_.end() ? 0 : it->second) + '\n';
  }
  return out;
}

std::string routeOf(const std::string& path, bool servesPage) {
  static const char* const kRoutes[] = {"/api/tapes", "/api/board", "/board", "/healthz",
                                        "/metrics"};
  for (const char* route : kRoutes) {
    if (path == route) return route;
  }
  // Searching back from position 0 tests for a prefix only, so each tape's address falls under one
  // route, whatever its digest.
  if (path.rfind("/api/tapes/", 0) == 0) return "/api/tapes/DIGEST";
  return servesPage ? "page" : "other";
}

}  // namespace board
