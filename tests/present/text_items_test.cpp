/*
 * Checks readTextItems, which cuts a text into a requested number of items at commas and line
 * ends, with separate rules for quoted and unquoted items. One case type feeds two parameterised
 * suites: the first compares the returned items with the expected ones, the second requires an
 * error when the text runs out before the count is reached. A syntax rule is added or changed as a
 * row in one of the two tables.
 */
#include "present/text_items.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct ItemsCase {
  // Becomes the test's name, so it may hold only letters, digits and underscores and must be
  // unique within its suite.
  const char* name;
  std::string text;
  // How many items are asked for, not how many the text holds: ItemsAfterTheLastAreNotRead asks
  // for 2 of 3.
  std::size_t count;
  // Left empty in the Errors table, where the test never reads it.
  std::vector<std::string> expected;
};

class TextItemsTest : public ::testing::TestWithParam<ItemsCase> {};

TEST_P(TextItemsTest, ReadsTheItems) {
  EXPECT_EQ(readTextItems(GetParam().text, GetParam().count), GetParam().expected);
}

// After a closing quote everything up to the next comma or carriage return is dropped. A lone line
// feed ends nothing, so in LoneLineFeedsAfterQuoteSkipped the "B" counts as leftovers of the first
// line and the second item is C. Inside an unquoted item a lone line feed just vanishes: a, line
// feed, b reads as ab.
INSTANTIATE_TEST_SUITE_P(
    Syntax, TextItemsTest,
    ::testing::Values(
        ItemsCase{.name = "QuotedLines",
                  .text = "\"U1\"\r\n\"D2\"\r\n",
                  .count = 2,
                  .expected = {"U1", "D2"}},
        ItemsCase{.name = "QuotedKeepsCommas",
                  .text = "\"BM+1,+2R3\"\r\n",
                  .count = 1,
                  .expected = {"BM+1,+2R3"}},
        ItemsCase{.name = "QuotedSpansLineBreaks",
                  .text = "\"U1\r\nD1\"\r\n\"R\"",
                  .count = 2,
                  .expected = {"U1\r\nD1", "R"}},
        ItemsCase{.name = "QuotedKeepsBlanks",
                  .text = "\"  a b  \"",
                  .count = 1,
                  .expected = {"  a b  "}},
        ItemsCase{.name = "RestOfLineAfterQuoteSkipped",
                  .text = "\"AB\" junk, \"C\"\r\n\"D\"",
                  .count = 2,
                  .expected = {"AB", "C"}},
        ItemsCase{.name = "RestOfLineUpToLineEnd",
                  .text = "\"AB\" junk\r\nCD",
                  .count = 2,
                  .expected = {"AB", "CD"}},
        ItemsCase{
            .name = "QuotedThenComma", .text = "\"A\",\"B\"", .count = 2, .expected = {"A", "B"}},
        ItemsCase{.name = "QuoteNeverClosed", .text = "\"abc", .count = 1, .expected = {"abc"}},
        ItemsCase{
            .name = "LeadingBlanksSkipped", .text = "   \"A\"", .count = 1, .expected = {"A"}},
        ItemsCase{
            .name = "UnquotedEndsAtComma", .text = "ab,cd", .count = 2, .expected = {"ab", "cd"}},
        ItemsCase{.name = "UnquotedEndsAtCrLf",
                  .text = "ab\r\ncd\r\n",
                  .count = 2,
                  .expected = {"ab", "cd"}},
        ItemsCase{
            .name = "UnquotedEndsAtLoneCr", .text = "ab\rcd", .count = 2, .expected = {"ab", "cd"}},
        ItemsCase{.name = "UnquotedTrimmed",
                  .text = "  ab  ,cd  \r\n",
                  .count = 2,
                  .expected = {"ab", "cd"}},
        ItemsCase{.name = "UnquotedKeepsInnerBlanks",
                  .text = "a b,c",
                  .count = 2,
                  .expected = {"a b", "c"}},
        ItemsCase{.name = "LoneLineFeedsDropped",
                  .text = "a\nb\r\nc",
                  .count = 2,
                  .expected = {"ab", "c"}},
        ItemsCase{.name = "LoneLineFeedsAfterQuoteSkipped",
                  .text = "\"A\"\n\"B\"\r\n\"C\"",
                  .count = 2,
                  .expected = {"A", "C"}},
        ItemsCase{
            .name = "QuoteInsideUnquoted", .text = "a\"b,c", .count = 2, .expected = {"a\"b", "c"}},
        ItemsCase{.name = "EmptyItems", .text = "a,,b", .count = 3, .expected = {"a", "", "b"}},
        ItemsCase{.name = "EmptyLineIsAnItem",
                  .text = "a\r\n\r\nb",
                  .count = 3,
                  .expected = {"a", "", "b"}},
        ItemsCase{
            .name = "LastItemEndsWithTheText", .text = "a,b", .count = 2, .expected = {"a", "b"}},
        ItemsCase{.name = "ItemsAfterTheLastAreNotRead",
                  .text = "a,b,\"c",
                  .count = 2,
                  .expected = {"a", "b"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

class TooFewItemsTest : public ::testing::TestWithParam<ItemsCase> {};

TEST_P(TooFewItemsTest, ReadsPastTheEnd) {
  try {
    readTextItems(GetParam().text, GetParam().count);
    // FAIL ends the test body here, so a call that returns normally cannot pass unnoticed.
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // Only this phrase is pinned; the wording around it may change.
    EXPECT_NE(std::string(e.what()).find("past the end"), std::string::npos) << e.what();
  }
}

// A separator closes the item before it and does not open an empty one at the end of the text:
// "a,b," holds two items, while "a,,b" above holds three. In LoneLineFeedsHideLines the skip after
// "A" meets no comma or carriage return and runs to the end, so no second item is left.
INSTANTIATE_TEST_SUITE_P(
    Errors, TooFewItemsTest,
    ::testing::Values(
        ItemsCase{.name = "Empty", .text = "", .count = 1, .expected = {}},
        ItemsCase{.name = "OnlyBlanks", .text = "   ", .count = 1, .expected = {}},
        ItemsCase{.name = "LineEndIsNoItem", .text = "\"A\"\r\n", .count = 2, .expected = {}},
        ItemsCase{.name = "CommaAtTheEnd", .text = "a,b,", .count = 3, .expected = {}},
        ItemsCase{.name = "LoneLineFeedsHideLines",
                  .text = "\"A\"\n\"B\"\n\"C\"\n",
                  .count = 2,
                  .expected = {}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
