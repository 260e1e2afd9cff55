#pragma once

#include <array>

// A pixel offset from a shape's origin (the top-left corner of its 4x4 cell box): the top-left
// corner of one of its cells, or one of the points read to look at the well around it.
struct Offset {
  int x = 0;
  int y = 0;
  bool operator==(const Offset&) const = default;
};

// The read-only geometry of the seven shapes in their four rotations, indexed [shape-1]
// [rotation-1][n-1]. Every entry has four points; a rotation with fewer rows or columns repeats
// points, and the play loop reads every one of them.
struct PieceTables {
  using Extents = std::array<std::array<int, 4>, 7>;
  using Points = std::array<std::array<std::array<Offset, 4>, 4>, 7>;

  static const Extents rightExtent;  // largest dx of the rotation's cells
  static const Points cellOffsets;   // the four cells, in the order that numbers them 1 to 4
  static const Points leftProbe;     // bottom-right pixel of the cell left of each row
  static const Points rightProbe;    // bottom-left pixel of the cell right of each row
  static const Points downProbe;     // middle of the top row of the cell under each column
};

// 1-based lookups: shape 1..7, rotation 1..4, n 1..4. A value out of range throws
// std::out_of_range rather than reading past the tables.
int rightExtent(int shape, int rotation);
Offset cellOffsets(int shape, int rotation, int n);
Offset leftProbe(int shape, int rotation, int n);
Offset rightProbe(int shape, int rotation, int n);
Offset downProbe(int shape, int rotation, int n);
