#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace board {

// A token bucket for each client address: a bucket holds at most `burst` tokens, each take costs
// some, and it fills again at `perMinute` tokens a minute. Memory stays bounded: at `maxClients`
// buckets, the one used longest ago makes room for a new address. That bucket has had the longest
// to fill again, so it is the nearest to one as good as new; a new address is never refused for
// want of room.
class RateLimiter {
 public:
  struct Settings {
    double perMinute = 30;
    double burst = 10;
    std::size_t maxClients = 10000;
  };

  explicit RateLimiter(Settings settings);

  // Takes `cost` tokens from the bucket of `address` at `nowSeconds` (a steady clock); false,
  // taking none, when the bucket holds fewer.
  bool take(const std::string& address, double nowSeconds, double cost = 1);
  // How long until the bucket of `address` holds `cost` tokens again, in whole seconds (at least
  // 1, at most an hour).
  int secondsUntilToken(const std::string& address, double nowSeconds, double cost = 1) const;
  std::size_t clients() const;

 private:
  struct Bucket {
    double tokens = 0;
    double at = 0;                         // when `tokens` was counted
    std::list<std::string>::iterator use;  // its place in `used_`
  };
  double tokensAt(const Bucket& bucket, double nowSeconds) const;

  Settings settings_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  std::list<std::string> used_;  // the addresses, the one used last first
};

}  // namespace board
