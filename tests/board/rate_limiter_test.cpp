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

TEST(RateLimiter, ANewAddressAlwaysFindsRoomAndTheOneUsedLongestAgoMakesIt) {
  board::RateLimiter limiter({60, 1, 2});
  EXPECT_TRUE(limiter.take("a", 0));
  EXPECT_TRUE(limiter.take("b", 0.1));
  EXPECT_FALSE(limiter.take("a", 0.2));  // a is used again, so b is the one used longest ago
  EXPECT_TRUE(limiter.take("c", 0.5));   // the table is full of empty buckets: b goes
  EXPECT_EQ(limiter.clients(), 2u);
  EXPECT_FALSE(limiter.take("a", 0.6));  // a is still counted, still empty
  EXPECT_TRUE(limiter.take("b", 0.7));   // b is new again
}

TEST(RateLimiter, ATableFullOfPartlyUsedBucketsStillTakesEveryNewAddress) {
  // Filled as from one attacker's many addresses, each bucket left short of full.
  board::RateLimiter limiter({1, 1, 10000});
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(limiter.take("10.0." + std::to_string(i), i * 1e-4));
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(limiter.take("192.0.2." + std::to_string(i), 2));
  EXPECT_EQ(limiter.clients(), 10000u);
}

TEST(RateLimiter, ACostTakesThatManyTokensOrNone) {
  board::RateLimiter limiter({60, 100, 10});  // a token a second, a hundred at most
  EXPECT_TRUE(limiter.take("a", 0, 70));
  EXPECT_FALSE(limiter.take("a", 0, 40));  // 30 left: none taken
  EXPECT_TRUE(limiter.take("a", 0, 30));
  EXPECT_EQ(limiter.secondsUntilToken("a", 0, 40), 40);
  EXPECT_TRUE(limiter.take("a", 40, 40));
}

}  // namespace
