#include <gtest/gtest.h>

#include <string>

#include "board/run_name.h"

namespace {

TEST(RunName, OnlyWhatTheGamesEntryCanTypeIsTaken) {
  const struct {
    std::string name;
    bool taken;
  } cases[] = {
      {"ALICE", true},
      {"", true},
      {"NO NAME", true},
      {"ABCDEFGHIJKLM", true},
      {"A1 B2", true},
      {"ABCDEFGHIJKLMN", false},
      {"alice", false},
      {"A<B", false},
      {"A\tB", false},
      {"\xc3\x89T\xc3\x89", false},
      {std::string("A\0B", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(board::gameTakesName(c.name), c.taken) << c.name;
}

}  // namespace
