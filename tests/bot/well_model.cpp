/*
 * Keeps the well as a grid of filled cells and converts between it, the simulator's text and shape
 * positions in pixels. A cell is 10 pixels wide and high, and column 0 starts at x = 50. The
 * falling shape has to be taken out of the grid before its resting place is sought, or its own
 * cells would block it.
 */
#include "well_model.h"

#include "play/piece_tables.h"

WellModel WellModel::fromText(const std::vector<std::string>& rows) {
  WellModel well;
  // Missing rows or characters leave their cells empty, and surplus ones are ignored.
  for (int r = 0; r < kRows && r < static_cast<int>(rows.size()); ++r)
    for (int c = 0; c < kColumns && c < static_cast<int>(rows[static_cast<std::size_t>(r)].size());
         ++c)
      well.cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
          rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == '#';
  return well;
}

std::vector<std::string> WellModel::text() const {
  std::vector<std::string> rows;
  for (const auto& row : cells) {
    std::string line;
    for (bool cell : row) line += cell ? '#' : '.';
    rows.push_back(line);
  }
  return rows;
}

bool WellModel::occupied(int row, int column) const {
  // Walls and floor count as filled, while the space above the top row is open between the walls.
  if (column < 0 || column >= kColumns || row >= kRows) return true;
  if (row < 0) return false;
  return cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

int WellModel::count() const {
  int n = 0;
  for (const auto& row : cells)
    for (bool cell : row) n += cell ? 1 : 0;
  return n;
}

std::vector<std::pair<int, int>> shownCells(const ShapePlace& place) {
  std::vector<std::pair<int, int>> shown;
  // At y = 35 a cell with offset 0 covers pixels 35 to 44, which include the top-left pixel of row
  // 4: (35 + 5) / 10 = 4.
  const int shift = place.y % 10 == 0 ? 0 : 5;
  for (int n = 1; n <= 4; ++n) {
    const Offset c = cellOffsets(place.type, place.rotation, n);
    shown.push_back({(place.y + shift + c.y) / 10, (place.x - 50 + c.x) / 10});
  }
  return shown;
}

void removeShape(WellModel& well, const ShapePlace& place) {
  for (const auto& [row, column] : shownCells(place)) {
    if (row >= 0 && row < WellModel::kRows && column >= 0 && column < WellModel::kColumns)
      well.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = false;
  }
}

int restingY(const WellModel& well, int type, int rotation, int x, int fromY) {
  const auto fits = [&](int row) {
    for (int n = 1; n <= 4; ++n) {
      const Offset c = cellOffsets(type, rotation, n);
      if (well.occupied(row + c.y / 10, (x - 50 + c.x) / 10)) return false;
    }
    return true;
  };
  int row = fromY / 10;
  // Row 0 is a valid resting place, so a shape that does not fit needs a different answer, -1.
  if (!fits(row)) return -1;
  while (fits(row + 1)) ++row;
  return row * 10;
}
