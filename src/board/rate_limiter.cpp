/*
 * Refills token buckets without a timer: the tokens gained are worked out from the time passed
 * whenever a bucket is read. `take` keeps the map and the recency list in step under the mutex,
 * with one list node for each bucket.
 */
#include "board/rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace board {

namespace {
constexpr double kLongestWaitSeconds = 3600;
}

RateLimiter::RateLimiter(Settings settings) : settings_(settings) {}

double RateLimiter::tokensAt(const Bucket& bucket, double nowSeconds) const {
  const double gained = std::max(0.0, nowSeconds - bucket.at) * settings_.perMinute / 60;
  return std::min(settings_.burst, bucket.tokens + gained);
}

bool RateLimiter::take(const std::string& address, double nowSeconds, double cost) {
  const std::lock_guard lock(mutex_);
  auto it = buckets_.find(address);
  if (it == buckets_.end()) {
    // A bound of zero counts as one, so `used_` has an element whenever this evicts.
    if (buckets_.size() >= std::max<std::size_t>(settings_.maxClients, 1)) {
      buckets_.erase(used_.back());
      used_.pop_back();
    }
    used_.push_front(address);
    it = buckets_.emplace(address, Bucket{settings_.burst, nowSeconds, used_.begin()}).first;
  } else {
    // Splicing moves the node itself, so the iterator kept in the bucket stays valid.
    used_.splice(used_.begin(), used_, it->second.use);
  }
  Bucket& bucket = it->second;
  bucket.tokens = tokensAt(bucket, nowSeconds);
  bucket.at = std::max(bucket.at, nowSeconds);
  if (bucket.tokens < cost) return false;
  bucket.tokens -= cost;
  return true;
}

int RateLimiter::secondsUntilToken(const std::string& address, double nowSeconds,
                                   double cost) const {
  const std::lock_guard lock(mutex_);
  const auto it = buckets_.find(address);
  const double tokens = it == buckets_.end() ? 0 : tokensAt(it->second, nowSeconds);
  if (settings_.perMinute <= 0) return static_cast<int>(kLongestWaitSeconds);
  // With 0.25 tokens, a cost of 1 and 30 a minute, 1.5 seconds round up to 2.
  const double wait = std::ceil((cost - tokens) * 60 / settings_.perMinute);
  return static_cast<int>(std::clamp(wait, 1.0, kLongestWaitSeconds));
}

std::size_t RateLimiter::clients() const {
  const std::lock_guard lock(mutex_);
  return buckets_.size();
}

}  // namespace board
