#pragma once

#include <array>
#include <string>

// The five best scores, row 1 (index 0) the best; names and scores are texts.
struct HighScoreRow {
  std::string name;
  std::string score;
};

struct HighScoreTable {
  std::array<HighScoreRow, 5> rows;
  // The row (1 to 5) that holds a score just inserted, until its name is in; 0 otherwise.
  int newRank = 0;
};
