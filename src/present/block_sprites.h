#pragma once

#include <array>
#include <string>

#include "present/image.h"

class ScreenServices;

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

// The cell of a shape (1..4) that shows a special image instead of the shape's, and which one
// (kind 1 or 2; any other kind shows nothing there).
struct SpecialCell {
  int cell = 0;
  int kind = 0;
};

// Loads the block picture (`blocksFile`) unseen and takes the cell images from it.
void captureBlockSprites(ScreenServices& screen, const std::string& blocksFile,
                         BlockSprites& sprites);
void paintShapeCell(ScreenServices& screen, const BlockSprites& sprites, int shape, int n,
                    SpecialCell special, int x, int y);
void paintClassCell(ScreenServices& screen, const BlockSprites& sprites, CellClass cellClass, int x,
                    int y);
void paintFloorPatch(ScreenServices& screen, int x, int y);
void eraseCell(ScreenServices& screen, const BlockSprites& sprites, int x, int y);
