#pragma once

#include <array>
#include <string>
#include <vector>

// The bot's own picture of the well: 19 rows of 12 cells, row 0 at the top.
struct WellModel {
  static constexpr int kRows = 19;
  static constexpr int kColumns = 12;
  std::array<std::array<bool, kColumns>, kRows> cells{};

  static WellModel fromText(const std::vector<std::string>& rows);
  std::vector<std::string> text() const;
  bool occupied(int row, int column) const;
  int count() const;
};

// A shape as the game holds it: type, rotation and origin in pixels.
struct ShapePlace {
  int type = 0;
  int rotation = 0;
  int x = 0;
  int y = 0;
};

// The cells (row, column) the well text shows for a shape drawn at its place: a shape half a row
// low covers the top-left pixels of the row below its cells' tops.
std::vector<std::pair<int, int>> shownCells(const ShapePlace& place);

// Removes the falling shape from the picture of the well.
void removeShape(WellModel& well, const ShapePlace& place);

// The row-grid y at which a shape with this origin x and rotation comes to rest when it falls
// straight down from y; -1 when it cannot stand there at all.
int restingY(const WellModel& well, int type, int rotation, int x, int fromY);

// What one landing does to the well, by the rules of the game.
struct LandingOutcome {
  WellModel after;
  int fullRows = 0;
  int pairRows = 0;
  int blasts = 0;
  std::vector<int> fullRowYs;  // the rows found full, top first, as they stood when found
};

// `pairCell(row, column)` tells whether a settled cell (or the landed shape's cell) is a pair
// cell, `blastUnder(row, column)` whether a settled cell shows a blast colour where a blast
// reads it. The shape lands at `place` (on the grid) with its special cell `specialCell` of
// `specialKind`.
template <typename PairCell, typename BlastUnder>
LandingOutcome land(const WellModel& well, const ShapePlace& place, int specialKind,
                    int specialCell, PairCell pairCell, BlastUnder blastUnder);

#include "well_model_land.h"
