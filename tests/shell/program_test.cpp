#include "shell/program.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The runner prints these names and the tests of whole runs wait for them: each screen keeps
// its own.
TEST(ScreenNames, EveryScreenHasItsOwnName) {
  std::set<std::string> names;
  const int count = static_cast<int>(ScreenId::End) + 1;
  for (int i = 0; i < count; ++i) {
    const std::string name = screenName(static_cast<ScreenId>(i));
    EXPECT_NE(name, "unknown") << i;
    EXPECT_FALSE(name.empty()) << i;
    names.insert(name);
  }
  EXPECT_EQ(static_cast<int>(names.size()), count);
  EXPECT_STREQ(screenName(ScreenId::PlayGame), "playGame");
  EXPECT_STREQ(screenName(ScreenId::End), "end");
  EXPECT_STREQ(screenName(static_cast<ScreenId>(count)), "unknown");
}

}  // namespace
