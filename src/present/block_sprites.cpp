#include "present/block_sprites.h"

#include "present/screen_services.h"

namespace {

// The colours of the floor patch: its top line and the panel colour under it.
constexpr int kFloorLineColour = 111;
constexpr int kPanelColour = 183;

}  // namespace

void captureBlockSprites(ScreenServices& screen, const std::string& blocksFile,
                         BlockSprites& sprites) {
  // The block picture is never seen: every colour but 0 is black while it is on the screen.
  for (int index = 1; index <= 255; ++index) screen.setPaletteEntry(index, 0);
  screen.loadPicture(blocksFile);
  for (int i = 0; i < 7; ++i) {
    sprites.shapeImage[static_cast<std::size_t>(i)] = screen.captureImage(10 * i, 0, 10 * i + 9, 9);
  }
  sprites.specialImage[0] = screen.captureImage(80, 0, 89, 9);
  sprites.specialImage[1] = screen.captureImage(90, 0, 99, 9);
  sprites.meterImage = screen.captureImage(100, 0, 139, 9);
  sprites.eraseImage = screen.captureImage(100, 100, 109, 109);
}

void paintShapeCell(ScreenServices& screen, const BlockSprites& sprites, int shape, int n,
                    SpecialCell special, int x, int y) {
  if (n == special.cell) {
    if (special.kind == 1 || special.kind == 2) {
      screen.putImage(x, y, sprites.specialImage[static_cast<std::size_t>(special.kind - 1)]);
    }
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

void paintFloorPatch(ScreenServices& screen, int x, int y) {
  screen.fillBox(x, y + 1, x + 9, y + 5, kPanelColour);
  screen.drawLine(x, y, x + 9, y, kFloorLineColour);
}

void eraseCell(ScreenServices& screen, const BlockSprites& sprites, int x, int y) {
  screen.putImage(x, y, sprites.eraseImage);
}
