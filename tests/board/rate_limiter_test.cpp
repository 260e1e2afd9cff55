#include <gtest/gtest.h>

#include "board/rate_limiter.h"

namespace {

TEST(RateLimiter, ABucketEmptiesByItsBurstAndFillsAtItsRate) {
  board::RateLimiter limiter({60, 2, 100});  // a token a second, two at most
  const struct {
    const char* address;
    double at;
    bool taken;
  } steps[] = {
      {"a", 0, true},    {"a", 0, true},  {"a", 0.5, false}, {"b", 0.5, true}, {"a", 1.0, true},
      {"a", 1.1, false}, {"a", 10, true}, {"a", 10, true},   {"a", 10, false},
  };
  for (const auto& s : steps)
    EXPECT_EQ(limiter.take(s.address, s.at), s.taken) << s.address << s.at;
  EXPECT_EQ(limiter.secondsUntilToken("a", 10), 1);
}

TEST(RateLimiter, ItKeepsAtMostItsClientsAndForgetsOnlyFullBuckets) {
  board::RateLimiter limiter({60, 1, 2});
  EXPECT_TRUE(limiter.take("a", 0));
  EXPECT_TRUE(limiter.take("b", 0));
  EXPECT_FALSE(limiter.take("c", 0.5));  // no room: a and b are still empty
  EXPECT_FALSE(limiter.take("a", 0.5));  // and a was not forgotten to make some
  EXPECT_TRUE(limiter.take("c", 2));     // a and b have filled up again and go
  EXPECT_LE(limiter.clients(), 2u);
}

}  // namespace
