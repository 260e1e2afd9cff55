/*
 * Checks the conversion between seconds since 1970 and UTC day text in both directions, including
 * a negative time, a leap day and text that must be refused.
 */
#include <gtest/gtest.h>

#include "board/board_dates.h"

namespace {

TEST(BoardDates, DaysAreRealUtcDates) {
  EXPECT_EQ(board::utcDate(0), "1970-01-01");
  EXPECT_EQ(board::utcDate(-1), "1969-12-31");
  EXPECT_EQ(board::utcDate(951782400), "2000-02-29");
  EXPECT_EQ(board::utcDayStart("2000-02-29"), 951782400);
  for (const char* wrong : {"2023-02-29", "1900-02-29", "2024-13-01", "2024-00-10", "2024-01-32",
                            "2024-1-01", "20240101", "2024-01-01x", "abcd-ef-gh", ""})
    EXPECT_FALSE(board::utcDayStart(wrong)) << wrong;
}

}  // namespace
