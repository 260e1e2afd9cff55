/*
 * Checks that one DataDigests object, asked many times, gives for each read the same value as
 * fnv1a64 computed afresh from the bytes.
 */
#include "tapes/data_digests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tapes/tape_format.h"

namespace {

TEST(DataDigests, EachReadIsGivenTheDigestOfItsOwnBytes) {
  struct Read {
    const char* name;
    std::string bytes;
  };
  // The same bytes again, others of the same size, others under another name, and back.
  const std::vector<Read> reads = {
      {"FONT.DAT", "abcdef"},
      {"FONT.DAT", "abcdef"},
      {"FONT.DAT", "abcdeg"},
      {"BLOCKS.PIC", "abcdef"},
      {"FONT.DAT", "abcdef"},
      {"FONT.DAT", ""},
      {"FONT.DAT", std::string(70000, 'x')},
      {"FONT.DAT", std::string(70000, 'x') + "y"},
  };
  // One object serves the whole list, so an answer wrongly carried over from an earlier read shows
  // up. "abcdeg" after "abcdef" has the same name and size, and only its bytes tell it apart.
  tapes::DataDigests digests;
  for (const Read& r : reads) {
    SCOPED_TRACE(std::string(r.name) + " of " + std::to_string(r.bytes.size()) + " bytes");
    EXPECT_EQ(digests.of(r.name, r.bytes), tapes::fnv1a64(r.bytes));
  }
}

}  // namespace
