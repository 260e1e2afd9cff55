/*
 * Checks the packing of a calendar date into a 64-bit seed and back, the strict reading of date
 * text, and the UTC date of a count of seconds since 1970. The high 32 bits hold a fixed mark and
 * the low 32 the date as a decimal number, so a seed counts as daily only when both halves are
 * right.
 */
#include "machine/daily_seed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DailySeed, TheDateIsTheLowHalfAndMdayTheHighHalf) {
  struct Case {
    std::string date;
    std::uint64_t seed;
  };
  // The low half is year * 10000 + month * 100 + day: 0001-01-01 gives 10000 + 100 + 1 = 10101.
  const std::vector<Case> cases = {
      {"2026-12-26", 0x4D4441590135296Aull},  // 20261226 is 0x0135296A
      {"0001-01-01", 0x4D44415900000000ull | 10101},
      {"2024-02-29", 0x4D44415900000000ull | 20240229},
      {"9999-12-31", 0x4D44415900000000ull | 99991231},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    const auto date = parseDate(c.date);
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(dailySeed(*date), c.seed);
    const auto back = dailySeedDate(c.seed);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(dateText(*back), c.date);
  }
}

TEST(DailySeed, OnlyARealDateReadsAsOne) {
  // Refused are days the calendar lacks, year 0, and text that strays from four, two and two
  // digits joined by hyphens.
  for (const char* text : {"2026-02-29", "2100-02-29", "2026-13-01", "2026-00-10", "2026-04-31",
                           "0000-01-01", "2026-1-01", "2026/01/01", "2026-01/01", "2026-01x04",
                           "2026-01-01x", "", "20260101", "+026-01-01", "2026-01-0a"}) {
    EXPECT_FALSE(parseDate(text).has_value()) << text;
  }
  // 2000 divides by 400 and is a leap year; 2100 above divides only by 100 and is not.
  EXPECT_TRUE(parseDate("2000-02-29").has_value());
}

TEST(DailySeed, ASeedIsADailySeedOnlyWithTheMarkAndARealDate) {
  const std::vector<std::uint64_t> notDaily = {
      0,
      207,
      20261226,                            // plain seeds, a date without the mark among them
      0x4D44415900000000ull | 20260229,    // no such day
      0x4D44415900000000ull | 0xFFFFFFFF,  // no date at all
      0x4D44415800000000ull | 20261226,    // the mark one off
      0x4D44415900000000ull,               // year 0
  };
  for (const std::uint64_t seed : notDaily) EXPECT_FALSE(dailySeedDate(seed).has_value()) << seed;
}

TEST(DailySeed, TheUtcDateOfTheClock) {
  struct Case {
    std::int64_t seconds;
    std::string date;
  };
  // Second -1 belongs to the day before 1970, so the division into days must round down; rounding
  // toward zero would give 1970-01-01.
  const std::vector<Case> cases = {
      {0, "1970-01-01"},
      {86399, "1970-01-01"},
      {86400, "1970-01-02"},
      {-1, "1969-12-31"},
      {951782400, "2000-02-29"},
      {1798243200 + 86399, "2026-12-26"},  // the last second of the example's day
      {1798329600, "2026-12-27"},
      {253402300799, "9999-12-31"},
  };
  for (const Case& c : cases) EXPECT_EQ(dateText(utcDateAt(c.seconds)), c.date) << c.seconds;
}

}  // namespace
