/*
 * Keeps a token bucket for each address without a timer: tokens are worked out from the time since
 * the last count whenever a call needs them. The public calls share one mutex, and dropFullBuckets
 * relies on take holding it already.
 */
#include "board/rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace board {

RateLimiter::RateLimiter(Settings settings) : settings_(settings) {}

double RateLimiter::tokensAt(const Bucket& bucket, double nowSeconds) const {
  // A time before the last count gains nothing; at 30 a minute, 4 seconds add 4 * 30 / 60 = 2
  // tokens.
  const double gained = std::max(0.0, nowSeconds - bucket.at) * settings_.perMinute / 60;
  return std::min(settings_.burst, bucket.tokens + gained);
}

void RateLimiter::dropFullBuckets(double nowSeconds) {
  for (auto it = buckets_.begin(); it != buckets_.end();) {
    if (tokensAt(it->second, nowSeconds) >= settings_.burst) {
      it = buckets_.erase(it);
    } else {
      ++it;
    }
  }
}

bool RateLimiter::take(const std::string& address, double nowSeconds) {
  const std::lock_guard lock(mutex_);
  auto it = buckets_.find(address);
  if (it == buckets_.end()) {
    if (buckets_.size() >= settings_.maxClients) dropFullBuckets(nowSeconds);
    if (buckets_.size() >= settings_.maxClients) return false;
    it = buckets_.emplace(address, Bucket{settings_.burst, nowSeconds}).first;
  }
  Bucket& bucket = it->second;
  bucket.tokens = tokensAt(bucket, nowSeconds);
  // Never moved back, or the same seconds would be credited twice.
  bucket.at = std::max(bucket.at, nowSeconds);
  if (bucket.tokens < 1) return false;
  bucket.tokens -= 1;
  return true;
}

int RateLimiter::secondsUntilToken(const std::string& address, double nowSeconds) const {
  const std::lock_guard lock(mutex_);
  const auto it = buckets_.find(address);
  const double tokens = it == buckets_.end() ? 0 : tokensAt(it->second, nowSeconds);
  if (settings_.perMinute <= 0) return 3600;
  // With 0.25 tokens at 30 a minute, 0.75 * 60 / 30 = 1.5 rounds up to 2.
  const double wait = std::ceil((1 - tokens) * 60 / settings_.perMinute);
  return static_cast<int>(std::clamp(wait, 1.0, 3600.0));
}

std::size_t RateLimiter::clients() const {
  const std::lock_guard lock(mutex_);
  return buckets_.size();
}

}  // namespace board
