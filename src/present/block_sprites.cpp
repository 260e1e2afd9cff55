/*
 * Cuts cell images out of a picture loaded on the screen, then paints cells from those copies, so
 * the capture has to come before any painting that uses them. One painter works from a falling
 * shape's number, the other from the class read off a settled cell.
 */
#include "present/block_sprites.h"

#include "present/colours.h"
#include "present/places.h"
#include "present/screen_services.h"

// The blacked palette and the picture are both still in place on return; nothing here restores
// them.
void captureBlockSprites(ScreenServices& screen, const std::string& blocksFile,
                         BlockSprites& sprites) {
  // The block picture is never seen: every colour but 0 is black while it is on the screen.
  for (int index = 1; index <= 255; ++index) screen.setPaletteEntry(index, 0);
  screen.loadPicture(blocksFile);
  // Capture corners are inclusive, hence one less than the cell size.
  constexpr int kEdge = place::kCellSize - 1;
  for (int i = 0; i < 7; ++i) {
    const int x = place::kCellSize * i;
    sprites.shapeImage[static_cast<std::size_t>(i)] = screen.captureImage(x, 0, x + kEdge, kEdge);
  }
  for (std::size_t kind = 0; kind < 2; ++kind) {
    const int x = place::kSpecialImageX[kind];
    sprites.specialImage[kind] = screen.captureImage(x, 0, x + kEdge, kEdge);
  }
  const place::Rect& meter = place::kMeterImage;
  sprites.meterImage = screen.captureImage(meter.x1, meter.y1, meter.x2, meter.y2);
  const place::Rect& erase = place::kEraseImage;
  sprites.eraseImage = screen.captureImage(erase.x1, erase.y1, erase.x2, erase.y2);
}

void paintShapeCell(ScreenServices& screen, const BlockSprites& sprites, int shape, int n,
                    SpecialCell special, int x, int y) {
  // Cells are numbered from 1, so the default special cell 0 matches none and the whole shape gets
  // its own image.
  if (n == special.cell) {
    if (special.kind == 1 || special.kind == 2) {
      screen.putImage(x, y, sprites.specialImage[static_cast<std::size_t>(special.kind - 1)]);
    }
    // Leaves even when the kind has no image; otherwise the shape's image would cover the special
    // one.
    return;
  }
  if (shape >= 1 && shape <= 7) {
    screen.putImage(x, y, sprites.shapeImage[static_cast<std::size_t>(shape - 1)]);
  }
}

void paintClassCell(ScreenServices& screen, const BlockSprites& sprites, CellClass cellClass, int x,
                    int y) {
  if (cellClass >= 1 && cellClass <= 7) {
    screen.putImage(x, y, sprites.shapeImage[static_cast<std::size_t>(cellClass - 1)]);
  } else if (cellClass == 8) {
    paintFloorPatch(screen, x, y);
  } else if (cellClass == 9) {
    screen.putImage(x, y, sprites.specialImage[1]);  // classes 9 and 10 are crossed
  } else if (cellClass == 10) {
    screen.putImage(x, y, sprites.specialImage[0]);
  }
}

// Covers only six rows, y to y + 5. Neither of its colours is a signature, so a patch read back at
// its second row is class 8 again.
void paintFloorPatch(ScreenServices& screen, int x, int y) {
  screen.fillBox(x, y + 1, x + 9, y + 5, colour::kPanel);
  screen.drawLine(x, y, x + 9, y, colour::kFloorLine);
}

void eraseCell(ScreenServices& screen, const BlockSprites& sprites, int x, int y) {
  screen.putImage(x, y, sprites.eraseImage);
}
