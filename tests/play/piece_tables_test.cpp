/*
 * Checks the shape tables from two sides: by rules that rebuild the probe points from the cells
 * and each rotation from the one before, and by comparison with a written-out list of numbers. The
 * rule tests turn the four points of a lookup into a set, so order and repeats do not matter
 * there; the list test compares value by value, so both do. Offsets are in pixels from the shape's
 * top-left corner, and a cell is 10 by 10.
 */
#include "play/piece_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using PointSet = std::set<std::pair<int, int>>;

// Gathers the four cells as a set, so a cell listed twice would show as a size below 4.
PointSet cellsOf(int shape, int rotation) {
  PointSet cells;
  for (int n = 1; n <= 4; ++n) {
    const Offset c = cellOffsets(shape, rotation, n);
    cells.insert({c.x, c.y});
  }
  return cells;
}

// Takes a point table by function pointer. A probe table pads its entry to four points with
// repeats, and the set folds them: leftProbe for shape 1, rotation 1 lists (9, 9) three times and
// comes out as (9, 9) and (-1, 19).
PointSet pointsOf(Offset (*table)(int, int, int), int shape, int rotation) {
  PointSet points;
  for (int n = 1; n <= 4; ++n) {
    const Offset p = table(shape, rotation, n);
    points.insert({p.x, p.y});
  }
  return points;
}

// Shifts the cells so that their smallest x and y are 0, which makes them comparable after a turn
// about the origin. An empty set stays empty; starting the minimum at 1000 works because the
// offsets are far below it.
PointSet normalised(const PointSet& cells) {
  int minX = 1000, minY = 1000;
  for (const auto& [x, y] : cells) {
    minX = std::min(minX, x);
    minY = std::min(minY, y);
  }
  PointSet out;
  for (const auto& [x, y] : cells) out.insert({x - minX, y - minY});
  return out;
}

// Works out the probes from the cells alone. Shape 1, rotation 1 has the cells (10, 0), (20, 0),
// (0, 10) and (10, 10), so its rows start at 10 and 0. Left must then be (9, 9) and (-1, 19),
// right (30, 9) and (20, 19), and down (5, 20), (15, 20) and (25, 10).
TEST(PieceTables, ProbePointsLieJustOutsideEveryRowAndColumn) {
  for (int shape = 1; shape <= 7; ++shape) {
    for (int rotation = 1; rotation <= 4; ++rotation) {
      SCOPED_TRACE("shape " + std::to_string(shape) + " rotation " + std::to_string(rotation));
      std::map<int, std::pair<int, int>> rows;  // dy -> leftmost, rightmost dx
      std::map<int, int> columns;               // dx -> lowest dy
      int widest = 0;
      for (const auto& [dx, dy] : cellsOf(shape, rotation)) {
        // try_emplace inserts only when the row is new and otherwise returns the stored ends, so
        // the min and max below are right in both cases.
        auto [it, fresh] = rows.try_emplace(dy, dx, dx);
        it->second.first = std::min(it->second.first, dx);
        it->second.second = std::max(it->second.second, dx);
        auto [col, freshCol] = columns.try_emplace(dx, dy);
        col->second = std::max(col->second, dy);
        widest = std::max(widest, dx);
      }
      ASSERT_EQ(cellsOf(shape, rotation).size(), 4u) << "four different cells";
      PointSet left, right, down;
      for (const auto& [dy, ends] : rows) {
        // A side probe sits one pixel beyond the row's end cell, level with that cell's last pixel
        // row, dy + 9.
        left.insert({ends.first - 1, dy + 9});
        right.insert({ends.second + 10, dy + 9});
      }
      // A down probe sits in the middle of the column, in the first pixel row below its lowest
      // cell.
      for (const auto& [dx, dy] : columns) down.insert({dx + 5, dy + 10});
      EXPECT_EQ(pointsOf(leftProbe, shape, rotation), left);
      EXPECT_EQ(pointsOf(rightProbe, shape, rotation), right);
      EXPECT_EQ(pointsOf(downProbe, shape, rotation), down);
      EXPECT_EQ(rightExtent(shape, rotation), widest);
      EXPECT_EQ(columns.begin()->first, 0) << "the leftmost cell has dx 0";
    }
  }
}

TEST(PieceTables, EachRotationIsAQuarterTurnClockwiseOfTheOneBefore) {
  for (int shape = 1; shape <= 7; ++shape) {
    for (int rotation = 1; rotation <= 4; ++rotation) {
      SCOPED_TRACE("shape " + std::to_string(shape) + " rotation " + std::to_string(rotation));
      PointSet turned;  // clockwise on a screen whose y runs down: (x, y) -> (-y, x)
      // The turn can give negative x: for shape 1, rotation 1 the cells become (0, 10), (0, 20),
      // (-10, 0) and (-10, 10), and shifting them 10 to the right gives rotation 2.
      for (const auto& [x, y] : cellsOf(shape, rotation)) turned.insert({-y, x});
      // Rotation 4 leads back to 1, as 4 % 4 + 1 = 1, so the cycle is checked all the way round.
      const PointSet next = cellsOf(shape, rotation % 4 + 1);
      EXPECT_EQ(normalised(turned), next);
      EXPECT_EQ(normalised(next), next) << "the cells touch the box's top and left edges";
    }
  }
}

// The tables as one list in reading order, after the ten texts of the default score table.
const std::vector<std::string> kScoreItems = {"corwin", "500", "lindqvar", "400",    "mira holtzen",
                                              "300",    "ivo", "200",      "pascoe", "100"};
// clang-format off
const std::vector<int> kTableList = {
    // rightExtent, shapes 1 to 7, rotations 1 to 4.
    20, 10, 20, 10,
    10, 10, 10, 10,
    20, 10, 20, 10,
    20, 10, 20, 10,
    20, 10, 20, 10,
    20, 10, 20, 10,
    30, 0, 30, 0,
    // cellOffsets, shapes 1 to 7, rotations 1 to 4, points 1 to 4 as x, y.
    10, 0, 20, 0, 0, 10, 10, 10,
    10, 10, 10, 20, 0, 0, 0, 10,
    10, 10, 0, 10, 20, 0, 10, 0,
    0, 10, 0, 0, 10, 20, 10, 10,
    0, 0, 10, 0, 0, 10, 10, 10,
    10, 0, 10, 10, 0, 0, 0, 10,
    10, 10, 0, 10, 10, 0, 0, 0,
    0, 10, 0, 0, 10, 10, 10, 0,
    0, 0, 10, 0, 20, 0, 20, 10,
    10, 0, 10, 10, 10, 20, 0, 20,
    20, 10, 10, 10, 0, 10, 0, 0,
    0, 20, 0, 10, 0, 0, 10, 0,
    20, 0, 0, 10, 10, 10, 20, 10,
    10, 20, 0, 0, 0, 10, 0, 20,
    0, 10, 20, 0, 10, 0, 0, 0,
    0, 0, 10, 20, 10, 10, 10, 0,
    10, 0, 0, 10, 10, 10, 20, 10,
    10, 10, 0, 0, 0, 10, 0, 20,
    10, 10, 20, 0, 10, 0, 0, 0,
    0, 10, 10, 20, 10, 10, 10, 0,
    0, 0, 10, 0, 10, 10, 20, 10,
    10, 0, 10, 10, 0, 10, 0, 20,
    20, 10, 10, 10, 10, 0, 0, 0,
    0, 20, 0, 10, 10, 10, 10, 0,
    0, 0, 10, 0, 20, 0, 30, 0,
    0, 0, 0, 10, 0, 20, 0, 30,
    30, 0, 20, 0, 10, 0, 0, 0,
    0, 30, 0, 20, 0, 10, 0, 0,
    // leftProbe, shapes 1 to 7, rotations 1 to 4, points 1 to 4 as x, y.
    9, 9, -1, 19, 9, 9, 9, 9,
    -1, 9, -1, 19, 9, 29, 9, 29,
    9, 9, -1, 19, 9, 9, 9, 9,
    -1, 9, -1, 19, 9, 29, 9, 29,
    -1, 9, -1, 19, -1, 9, -1, 19,
    -1, 19, -1, 9, -1, 9, -1, 19,
    -1, 19, -1, 9, -1, 9, -1, 19,
    -1, 9, -1, 19, -1, 9, -1, 19,
    -1, 9, 19, 19, -1, 9, 19, 19,
    9, 9, 9, 19, -1, 29, -1, 29,
    -1, 9, -1, 19, -1, 9, -1, 19,
    -1, 9, -1, 19, -1, 29, -1, 29,
    19, 9, -1, 19, -1, 19, -1, 19,
    -1, 9, -1, 19, -1, 29, -1, 29,
    -1, 9, -1, 19, -1, 9, -1, 19,
    -1, 9, 9, 19, 9, 29, 9, 29,
    9, 9, -1, 19, 9, 9, 9, 9,
    -1, 9, -1, 19, -1, 29, -1, 29,
    -1, 9, 9, 19, 9, 19, 9, 19,
    9, 9, -1, 19, 9, 29, 9, 29,
    -1, 9, 9, 19, -1, 9, 9, 19,
    9, 9, -1, 19, -1, 29, -1, 29,
    -1, 9, 9, 19, 9, 19, 9, 19,
    9, 9, -1, 19, -1, 29, -1, 29,
    -1, 9, -1, 9, -1, 9, -1, 9,
    -1, 9, -1, 19, -1, 29, -1, 39,
    -1, 9, -1, 9, -1, 9, -1, 9,
    -1, 9, -1, 19, -1, 29, -1, 39,
    // downProbe, shapes 1 to 7, rotations 1 to 4, points 1 to 4 as x, y.
    5, 20, 15, 20, 25, 10, 25, 10,
    5, 20, 5, 20, 15, 30, 15, 30,
    5, 20, 15, 20, 25, 10, 25, 10,
    5, 20, 5, 20, 15, 30, 15, 30,
    5, 20, 5, 20, 15, 20, 15, 20,
    5, 20, 5, 20, 15, 20, 15, 20,
    5, 20, 5, 20, 15, 20, 15, 20,
    5, 20, 5, 20, 15, 20, 15, 20,
    5, 10, 15, 10, 25, 20, 25, 20,
    5, 30, 15, 30, 15, 30, 15, 30,
    5, 20, 15, 20, 25, 20, 25, 20,
    5, 30, 15, 10, 15, 10, 15, 10,
    5, 20, 15, 20, 25, 20, 25, 20,
    5, 30, 15, 30, 5, 30, 5, 30,
    5, 20, 15, 10, 15, 10, 25, 10,
    5, 10, 15, 30, 15, 30, 5, 10,
    5, 20, 15, 20, 15, 20, 25, 20,
    5, 30, 15, 20, 15, 20, 15, 20,
    5, 10, 15, 20, 15, 20, 25, 10,
    5, 20, 5, 20, 5, 20, 15, 30,
    5, 10, 5, 10, 15, 20, 25, 20,
    5, 30, 15, 20, 15, 20, 15, 20,
    5, 10, 15, 20, 25, 20, 25, 20,
    5, 30, 15, 20, 15, 20, 15, 20,
    5, 10, 15, 10, 25, 10, 35, 10,
    5, 40, 5, 40, 5, 40, 5, 40,
    5, 10, 15, 10, 25, 10, 35, 10,
    5, 40, 5, 40, 5, 40, 5, 40,
    // rightProbe, shapes 1 to 7, rotations 1 to 4, points 1 to 4 as x, y.
    30, 9, 20, 19, 30, 9, 20, 19,
    10, 9, 20, 19, 20, 19, 20, 29,
    30, 9, 20, 19, 30, 9, 20, 19,
    10, 9, 20, 19, 20, 19, 20, 29,
    20, 9, 20, 19, 20, 9, 20, 19,
    20, 9, 20, 19, 20, 9, 20, 19,
    20, 9, 20, 19, 20, 9, 20, 19,
    20, 9, 20, 19, 20, 9, 20, 19,
    30, 9, 30, 19, 30, 9, 30, 19,
    20, 9, 20, 19, 20, 29, 20, 29,
    10, 9, 30, 19, 30, 19, 10, 9,
    20, 9, 10, 19, 10, 29, 10, 29,
    30, 9, 30, 19, 30, 9, 30, 19,
    10, 9, 10, 19, 20, 29, 20, 29,
    30, 9, 10, 19, 10, 19, 10, 19,
    20, 9, 20, 9, 20, 19, 20, 29,
    20, 9, 30, 19, 30, 19, 20, 9,
    10, 9, 20, 19, 10, 29, 20, 19,
    30, 9, 20, 19, 20, 19, 20, 19,
    20, 9, 20, 9, 20, 19, 20, 29,
    20, 9, 30, 19, 20, 9, 30, 19,
    20, 9, 20, 19, 20, 19, 10, 29,
    20, 9, 30, 19, 20, 9, 30, 19,
    20, 9, 20, 19, 20, 19, 10, 29,
    40, 9, 40, 9, 40, 9, 40, 9,
    10, 9, 10, 19, 10, 29, 10, 39,
    40, 9, 40, 9, 40, 9, 40, 9,
    10, 9, 10, 19, 10, 29, 10, 39,
};
// clang-format on

TEST(PieceTables, AgreeWithTheListOfNumbersInReadingOrder) {
  std::vector<int> list;
  for (int shape = 1; shape <= 7; ++shape)
    for (int rotation = 1; rotation <= 4; ++rotation) list.push_back(rightExtent(shape, rotation));
  // The order has to match kTableList, where the down probes come before the right ones.
  for (auto* table : {cellOffsets, leftProbe, downProbe, rightProbe}) {
    for (int shape = 1; shape <= 7; ++shape) {
      for (int rotation = 1; rotation <= 4; ++rotation) {
        for (int n = 1; n <= 4; ++n) {
          const Offset p = table(shape, rotation, n);
          list.push_back(p.x);
          list.push_back(p.y);
        }
      }
    }
  }
  // 10 texts, 28 widths and 4 tables of 7 x 4 x 4 points with 2 numbers each, 896, make 934.
  EXPECT_EQ(kScoreItems.size() + kTableList.size(), 934u);
  // A mismatch must stop the test here, since the loop indexes both lists with the same i.
  ASSERT_EQ(list.size(), kTableList.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Items are counted from 1 and the texts come first, so list[0] is reported as item 11.
    EXPECT_EQ(list[i], kTableList[i]) << "list item " << (i + kScoreItems.size() + 1);
  }
}

TEST(PieceTables, RepeatsAndWidthsThatThePlayLoopDependsOn) {
  // The long shape upright reaches the last column; lying it stops at x 130.
  EXPECT_EQ(rightExtent(7, 2), 0);
  EXPECT_EQ(rightExtent(7, 4), 0);
  EXPECT_EQ(rightExtent(7, 1), 30);
  // Upright, the long shape is one column 40 pixels tall, so its four down probes are the same
  // point; lying, it has four columns and needs four different ones.
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(downProbe(7, 2, n), (Offset{5, 40}));
  EXPECT_EQ(pointsOf(downProbe, 7, 1).size(), 4u);
  // The square lists its cells in another order each turn, so its special cell moves around.
  for (int rotation = 2; rotation <= 4; ++rotation) {
    // The square covers the same four cells in each turn, but the first one listed goes from (0,
    // 0) to (10, 0), (10, 10) and (0, 10).
    EXPECT_EQ(cellsOf(2, rotation), cellsOf(2, 1));
    EXPECT_NE(cellOffsets(2, rotation, 1), cellOffsets(2, rotation - 1, 1));
  }
}

TEST(PieceTables, LookupsOutOfRangeThrow) {
  struct Case {
    int shape, rotation, n;
  };
  // Each case puts one argument just past an end of its range and keeps the others valid, so it is
  // that argument alone which must cause the throw.
  for (const Case c :
       {Case{.shape = 0, .rotation = 1, .n = 1}, Case{.shape = 8, .rotation = 1, .n = 1},
        Case{.shape = 1, .rotation = 0, .n = 1}, Case{.shape = 1, .rotation = 5, .n = 1},
        Case{.shape = 1, .rotation = 1, .n = 0}, Case{.shape = 1, .rotation = 1, .n = 5}}) {
    EXPECT_THROW(cellOffsets(c.shape, c.rotation, c.n), std::out_of_range);
    EXPECT_THROW(downProbe(c.shape, c.rotation, c.n), std::out_of_range);
  }
  EXPECT_THROW(rightExtent(0, 1), std::out_of_range);
  EXPECT_THROW(rightExtent(1, 5), std::out_of_range);
  EXPECT_NO_THROW(rightExtent(7, 4));
}

}  // namespace
