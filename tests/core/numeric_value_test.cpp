#include "core/numeric_value.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

TEST(NumericValue, IsTheDecimalNumberTheTextBeginsWith) {
  constexpr int kMax = std::numeric_limits<int>::max();
  struct Case {
    std::string text;
    int value;
  };
  const std::vector<Case> cases = {
      {"", 0},
      {"0", 0},
      {"500", 500},
      {"500                 ", 500},  // a score read back from the file
      {"  12", 12},
      {"1 2", 12},  // blanks are skipped wherever they stand
      {"\t3\n4 ", 34},
      {"5A", 5},
      {"A5", 0},
      {"NO NAME", 0},
      {"12.7", 12},
      {"\r5", 0},  // a carriage return is not skipped
      {std::string("\0"
                   "7",
                   2),
       0},
      {"007", 7},
      {"-5", 0},  // no number the game keeps is negative: a sign is not part of one
      {"+5", 0},
      {"2147483647", kMax},
      {"2147483648", kMax},
      {"99999999999999999999999", kMax},
      {"21474836 49", kMax},
      {"214748364 7x9", kMax},
  };
  for (const Case& c : cases) EXPECT_EQ(numericValue(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
