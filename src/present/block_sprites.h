#pragma once

#include <array>

#include "present/image.h"

struct Game;

// The cell images taken once from the block picture.
struct BlockSprites {
  std::array<Image, 7> shapeImage;    // shapes 1..7 at index 0..6
  std::array<Image, 2> specialImage;  // kinds 1..2 at index 0..1
  Image meterImage;
  Image eraseImage;
};

// How a settled cell is repainted from what is read on the screen: 1..7 the shape images,
// 8 the floor patch, 9 special image 2, 10 special image 1; 0 paints nothing.
using CellClass = int;

void captureBlockSprites(Game& game);
void paintShapeCell(Game& game, int shape, int n, int x, int y);
void paintClassCell(Game& game, CellClass cellClass, int x, int y);
void paintFloorPatch(Game& game, int x, int y);
void eraseCell(Game& game, int x, int y);
