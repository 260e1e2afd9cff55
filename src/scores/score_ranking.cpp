/*
 * Keeps the five-row table in order by the numeric value of each score text. Ranks count from 1
 * and array indexes from 0.
 */
#include "scores/score_ranking.h"

#include <utility>

#include "core/numeric_value.h"

namespace {

int rowScoreValue(const HighScoreTable& table, int row) {
  return numericValue(table.rows[static_cast<std::size_t>(row - 1)].score);
}

}  // namespace

bool entersTable(const HighScoreTable& table, int score) {
  return score > rowScoreValue(table, 5);
}

int insertRow(HighScoreTable& table, HighScoreRow row) {
  auto& rows = table.rows;
  // The old row 5 is lost here, so callers ask entersTable first.
  rows[4] = std::move(row);
  int rank = 5;
  for (int i = 5; i >= 2; --i) {
    // With 50, 40, 30, 20, 10, a new 35 replaces 10, passes 20 and 30, and ends at rank 3.
    if (rowScoreValue(table, i) > rowScoreValue(table, i - 1)) {
      std::swap(rows[static_cast<std::size_t>(i - 2)], rows[static_cast<std::size_t>(i - 1)]);
      // Follow the new row itself: a hand-edited table out of order may swap other rows too.
      if (rank == i) {
        rank = i - 1;
      } else if (rank == i - 1) {
        rank = i;
      }
    }
  }
  return rank;
}

void removeRow(HighScoreTable& table, int rank) {
  auto& rows = table.rows;
  if (rank == 0) return;
  // Removing rank 2 from A B C D E leaves A C D E E.
  for (std::size_t r = static_cast<std::size_t>(rank - 1); r + 1 < rows.size(); ++r)
    rows[r] = rows[r + 1];
}
