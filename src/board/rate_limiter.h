#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace board {

// A token bucket for each client address: a bucket holds at most `burst` tokens, each tape sent
// takes one, and it fills again at `perMinute` tokens a minute. Memory stays bounded: at
// `maxClients` buckets, the buckets that have filled up again (as good as new) are dropped, and a
// new address that still finds no room is refused until some have.
class RateLimiter {
 public:
  struct Settings {
    double perMinute = 30;
    double burst = 10;
    std::size_t maxClients = 10000;
  };

  explicit RateLimiter(Settings settings);

  // Takes a token from the bucket of `address` at `nowSeconds` (a steady clock); false when the
  // bucket is empty.
  bool take(const std::string& address, double nowSeconds);
  // How long until the bucket of `address` holds a token again, in whole seconds (at least 1).
  int secondsUntilToken(const std::string& address, double nowSeconds) const;
  std::size_t clients() const;

 private:
  struct Bucket {
    double tokens = 0;
    double at = 0;  // when `tokens` was counted
  };
  double tokensAt(const Bucket& bucket, double nowSeconds) const;
  void dropFullBuckets(double nowSeconds);

  Settings settings_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace board
