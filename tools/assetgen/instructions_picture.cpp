// INSTRUCT.PIC: one page that explains the game to a new player.
#include "art_kit.h"

void paintInstructionsPicture(Game& game) {
  ScreenServices& screen = game.screen;
  screen.fillBox(0, 0, 319, 199, 176);
  shadowText(game, 128, 4, 14, 6, "MOLDRAKE");
  text(game, 8, 20, 31, "STACK THE FALLING SHAPES");
}
