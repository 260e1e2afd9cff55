#include "present/text_items.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct ItemsCase {
  const char* name;
  std::string text;
  std::size_t count;
  std::vector<std::string> expected;
};

class TextItemsTest : public ::testing::TestWithParam<ItemsCase> {};

TEST_P(TextItemsTest, ReadsTheItems) {
  EXPECT_EQ(readTextItems(GetParam().text, GetParam().count), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Syntax, TextItemsTest,
    ::testing::Values(
        ItemsCase{"QuotedLines", "\"U1\"\r\n\"D2\"\r\n", 2, {"U1", "D2"}},
        ItemsCase{"QuotedKeepsCommas", "\"BM+1,+2R3\"\r\n", 1, {"BM+1,+2R3"}},
        ItemsCase{"QuotedSpansLineBreaks", "\"U1\r\nD1\"\r\n\"R\"", 2, {"U1\r\nD1", "R"}},
        ItemsCase{"QuotedKeepsBlanks", "\"  a b  \"", 1, {"  a b  "}},
        ItemsCase{"RestOfLineAfterQuoteSkipped", "\"AB\" junk, \"C\"\r\n\"D\"", 2, {"AB", "C"}},
        ItemsCase{"RestOfLineUpToLineEnd", "\"AB\" junk\r\nCD", 2, {"AB", "CD"}},
        ItemsCase{"QuotedThenComma", "\"A\",\"B\"", 2, {"A", "B"}},
        ItemsCase{"QuoteNeverClosed", "\"abc", 1, {"abc"}},
        ItemsCase{"LeadingBlanksSkipped", "   \"A\"", 1, {"A"}},
        ItemsCase{"UnquotedEndsAtComma", "ab,cd", 2, {"ab", "cd"}},
        ItemsCase{"UnquotedEndsAtCrLf", "ab\r\ncd\r\n", 2, {"ab", "cd"}},
        ItemsCase{"UnquotedEndsAtLoneCr", "ab\rcd", 2, {"ab", "cd"}},
        ItemsCase{"UnquotedTrimmed", "  ab  ,cd  \r\n", 2, {"ab", "cd"}},
        ItemsCase{"UnquotedKeepsInnerBlanks", "a b,c", 2, {"a b", "c"}},
        ItemsCase{"LoneLineFeedsDropped", "a\nb\r\nc", 2, {"ab", "c"}},
        ItemsCase{"LoneLineFeedsAfterQuoteSkipped", "\"A\"\n\"B\"\r\n\"C\"", 2, {"A", "C"}},
        ItemsCase{"QuoteInsideUnquoted", "a\"b,c", 2, {"a\"b", "c"}},
        ItemsCase{"EmptyItems", "a,,b", 3, {"a", "", "b"}},
        ItemsCase{"EmptyLineIsAnItem", "a\r\n\r\nb", 3, {"a", "", "b"}},
        ItemsCase{"LastItemEndsWithTheText", "a,b", 2, {"a", "b"}},
        ItemsCase{"ItemsAfterTheLastAreNotRead", "a,b,\"c", 2, {"a", "b"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

class TooFewItemsTest : public ::testing::TestWithParam<ItemsCase> {};

TEST_P(TooFewItemsTest, ReadsPastTheEnd) {
  try {
    readTextItems(GetParam().text, GetParam().count);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("past the end"), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, TooFewItemsTest,
    ::testing::Values(ItemsCase{"Empty", "", 1, {}}, ItemsCase{"OnlyBlanks", "   ", 1, {}},
                      ItemsCase{"LineEndIsNoItem", "\"A\"\r\n", 2, {}},
                      ItemsCase{"CommaAtTheEnd", "a,b,", 3, {}},
                      ItemsCase{"LoneLineFeedsHideLines", "\"A\"\n\"B\"\n\"C\"\n", 2, {}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
