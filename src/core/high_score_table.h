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
  // The row (1 to 5) that holds a score just inserted, until the table is shown again; 0 otherwise.
  // The save puts that row in among the rows the file holds then.
  int newRank = 0;
  // Whether the new row's name entry has ended (a close after it keeps the name as it is).
  bool newNameIn = false;
  // The row (1 to 5) of a score named but not in the file yet, its save having failed; 0 when
  // none. Every later read-and-write of the file puts it in among the file's rows.
  int unsavedRank = 0;
};
