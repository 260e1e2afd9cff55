// A database URL on standard error: its password hidden in every form the database reads one,
// and in the database's errors, which may echo the URL or a piece of it decoded.
#include <gtest/gtest.h>

#include <string>

#include "board/store_url.h"

namespace {

TEST(StoreUrl, EveryFormOfPasswordIsHidden) {
  const struct {
    const char* url;
    const char* shown;
  } cases[] = {
      // The database takes the first "@" before the path, a reader the last: both hidden.
      {"postgresql://anna:p@ss@db/board", "postgresql://anna:***@db/board"},
      // "?" and "#" before the "@" are still the password's.
      {"postgresql://anna:pw?x#y@db/board", "postgresql://anna:***@db/board"},
      {"postgresql://anna:@db/board", "postgresql://anna:***@db/board"},
      {"postgresql://anna:s%40cret@[::1]:5432/board", "postgresql://anna:***@[::1]:5432/board"},
      {"postgresql://db:5432/board", "postgresql://db:5432/board"},
      // A key percent-encoded is still the key; a value runs to the next "&", spaces and all.
      {"postgresql://db/board?pass%77ord=s3cret", "postgresql://db/board?pass%77ord=***"},
      {"postgresql://db/board?PASSWORD=s3 cret&x=1", "postgresql://db/board?PASSWORD=***&x=1"},
      {"postgresql://db/board?x=1&password=", "postgresql://db/board?x=1&password=***"},
      {"postgresql://anna:a?password=b@db/x", "postgresql://anna:***@db/x"},
      {"postgresql://db/board?user=password", "postgresql://db/board?user=password"},
      // A key=value string: spaces around "=", a quoted value with its escapes.
      {"host=db password = 's3 \\' cret' dbname=board", "host=db password = *** dbname=board"},
      {"password=a&b host=db", "password=*** host=db"},
      {"user=password host=db", "user=password host=db"},
  };
  for (const auto& c : cases) EXPECT_EQ(board::redactedUrl(c.url), c.shown) << c.url;
}

TEST(StoreUrl, ADatabaseErrorKeepsNoPieceOfThePassword) {
  const struct {
    const char* url;
    const char* error;
    const char* shown;
  } cases[] = {
      // The database quotes the password it could not decode, or the URL whole.
      {"postgresql://anna:s3%zzcret@db/x", "invalid percent-encoded token: \"s3%zzcret\"",
       "invalid percent-encoded token: \"***\""},
      {"postgresql://anna:s3%21cret@db/x", "no such user for s3!cret", "no such user for ***"},
      {"postgresql://anna:p@ss@db/x", "could not translate host name \"ss@db\"",
       "could not translate host name \"***@db\""},
      {"postgresql://db/x?password=s3cret&bogus=1", "bad URI postgresql://db/x?password=s3cret",
       "bad URI postgresql://db/x?password=***"},
      {"host=db password='s3\\'cret'", "near s3'cret", "near ***"},
      {"postgresql://db/x", "connection refused", "connection refused"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(board::redactedText(c.error, c.url), c.shown) << c.url;
  }
}

}  // namespace
