#include "present/block_sprites.h"

#include "core/game.h"

namespace {

// The colours of the floor patch: its top line and the panel colour under it.
constexpr int kFloorLineColour = 111;
constexpr int kPanelColour = 183;

}  // namespace

void captureBlockSprites(Game& game) {
  ScreenServices& screen = game.screen;
  // The block picture is never seen: every colour but 0 is black while it is on the screen.
  for (int index = 1; index <= 255; ++index) screen.setPaletteEntry(index, 0);
  screen.loadPicture(game.state.blocksFile);
  BlockSprites& sprites = game.sprites;
  for (int i = 0; i < 7; ++i) {
    sprites.shapeImage[static_cast<std::size_t>(i)] = screen.captureImage(10 * i, 0, 10 * i + 9, 9);
  }
  sprites.specialImage[0] = screen.captureImage(80, 0, 89, 9);
  sprites.specialImage[1] = screen.captureImage(90, 0, 99, 9);
  sprites.meterImage = screen.captureImage(100, 0, 139, 9);
  sprites.eraseImage = screen.captureImage(100, 100, 109, 109);
}

void paintShapeCell(Game& game, int shape, int n, int x, int y) {
  const GameState& state = game.state;
  if (n == state.specialCell) {
    if (state.specialKind == 1 || state.specialKind == 2) {
      game.screen.putImage(
          x, y, game.sprites.specialImage[static_cast<std::size_t>(state.specialKind - 1)]);
    }
    return;
  }
  if (shape >= 1 && shape <= 7) {
    game.screen.putImage(x, y, game.sprites.shapeImage[static_cast<std::size_t>(shape - 1)]);
  }
}

void paintClassCell(Game& game, CellClass cellClass, int x, int y) {
  if (cellClass >= 1 && cellClass <= 7) {
    game.screen.putImage(x, y, game.sprites.shapeImage[static_cast<std::size_t>(cellClass - 1)]);
  } else if (cellClass == 8) {
    paintFloorPatch(game, x, y);
  } else if (cellClass == 9) {
    game.screen.putImage(x, y, game.sprites.specialImage[1]);  // classes 9 and 10 are crossed
  } else if (cellClass == 10) {
    game.screen.putImage(x, y, game.sprites.specialImage[0]);
  }
}

void paintFloorPatch(Game& game, int x, int y) {
  game.screen.fillBox(x, y + 1, x + 9, y + 5, kPanelColour);
  game.screen.drawLine(x, y, x + 9, y, kFloorLineColour);
}

void eraseCell(Game& game, int x, int y) {
  game.screen.putImage(x, y, game.sprites.eraseImage);
}
