#pragma once

#include "core/high_score_table.h"

// Whether a score beats row 5, and so enters the table.
bool entersTable(const HighScoreTable& table, int score);

// Puts `row` into row 5 and lets it rise in one full pass from the bottom up past every row with
// a smaller score; equal scores stay in place, so the older entry stays above. Returns the rank
// (1 to 5) the row ends at.
int insertRow(HighScoreTable& table, HighScoreRow row);

// Takes row `rank` (1 to 5) out of the table: the rows below it move up and the last stays where
// it was. Nothing for a rank of 0.
void removeRow(HighScoreTable& table, int rank);
