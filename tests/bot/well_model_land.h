/*
 * Works out a landing on a copy of the well in three steps: the shape's cells are added, column
 * blasts are applied, then full rows are removed. The order matters, because the new cells can
 * complete a row and a blast can open one again. The two callables supply what the grid of filled
 * cells cannot tell.
 */
#pragma once

#include "play/piece_tables.h"

// The shape must lie wholly inside the well, since its cells are written without a bounds check.
template <typename PairCell, typename BlastUnder>
LandingOutcome land(const WellModel& well, const ShapePlace& place, int specialKind,
                    int specialCell, PairCell pairCell, BlastUnder blastUnder) {
  LandingOutcome out;
  out.after = well;
  auto& cells = out.after.cells;
  const int baseRow = place.y / 10, baseColumn = (place.x - 50) / 10;
  for (int n = 1; n <= 4; ++n) {
    const Offset c = cellOffsets(place.type, place.rotation, n);
    cells[static_cast<std::size_t>(baseRow + c.y / 10)]
         [static_cast<std::size_t>(baseColumn + c.x / 10)] = true;
  }
  // Column blasts: a kind-2 special cell lowest in its column, resting on a cell that shows a
  // blast colour at its pixel (5,0), empties the column from itself down.
  for (int n = 1; n <= 4; ++n) {
    // Taking (5, 10) from the probe point gives the offset of the cell above it: a probe at (15,
    // 20) belongs to the cell at (10, 10).
    const Offset p = downProbe(place.type, place.rotation, n);
    const int column = baseColumn + (p.x - 5) / 10;
    const int lowestRow = baseRow + (p.y - 10) / 10;
    const int underRow = lowestRow + 1;
    int lowestCell = 0;
    for (int m = 1; m <= 4; ++m) {
      const Offset c = cellOffsets(place.type, place.rotation, m);
      if (c.x == p.x - 5 && c.y == p.y - 10) lowestCell = m;
    }
    const bool specialInside = specialKind == 2 && specialCell == lowestCell;
    const bool cellUnder =
        underRow < WellModel::kRows &&
        cells[static_cast<std::size_t>(underRow)][static_cast<std::size_t>(column)] &&
        blastUnder(underRow, column);
    // An earlier pass of this loop may have emptied the column, and a cell already gone must not
    // blast again.
    const bool stillThere =
        cells[static_cast<std::size_t>(lowestRow)][static_cast<std::size_t>(column)];
    if (specialInside && cellUnder && stillThere) {
      ++out.blasts;
      for (int r = lowestRow; r < WellModel::kRows; ++r)
        cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(column)] = false;
    }
  }
  // Full rows, top first; everything above a cleared row comes down one row.
  std::vector<int> sourceRow(WellModel::kRows);  // where each row's cells stood before the landing
  for (int r = 0; r < WellModel::kRows; ++r) sourceRow[static_cast<std::size_t>(r)] = r;
  for (int r = 0; r < WellModel::kRows; ++r) {
    bool full = true;
    for (int c = 0; c < WellModel::kColumns; ++c)
      full = full && cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    if (!full) continue;
    // One pair of neighbouring pair cells is enough, and further pairs in the same row add
    // nothing.
    bool pair = false;
    for (int c = 0; c + 1 < WellModel::kColumns; ++c)
      pair = pair || (pairCell(sourceRow[static_cast<std::size_t>(r)], c) &&
                      pairCell(sourceRow[static_cast<std::size_t>(r)], c + 1));
    if (pair) ++out.pairRows;
    ++out.fullRows;
    // Clearing row r moves only the rows above it, so rows still to be scanned keep their index.
    // With rows 17 and 18 full, this records 170 and then 180.
    out.fullRowYs.push_back(10 * r);
    // Copying from r upwards reads each row before it is overwritten.
    for (int above = r; above > 0; --above) {
      cells[static_cast<std::size_t>(above)] = cells[static_cast<std::size_t>(above - 1)];
      sourceRow[static_cast<std::size_t>(above)] = sourceRow[static_cast<std::size_t>(above - 1)];
    }
    cells[0] = {};
    sourceRow[0] = -1;
  }
  return out;
}
