// SCREEN.PIC: the framed well with its floor, the preview and the meter on the left, the title
// and the score, level and delay boxes on the right.
#include "art_kit.h"

void paintScreenPicture(Game& game) {
  ScreenServices& screen = game.screen;
  // Backdrop.
  screen.fillBox(0, 0, 319, 199, 200);
  // Well frame and floor.
  screen.fillBox(47, 0, 49, 199, 181);
  screen.fillBox(170, 0, 173, 199, 181);
  screen.fillBox(50, 0, 169, 189, 0);
  screen.drawLine(47, 190, 173, 190, colour::kFloorLine);
  screen.fillBox(47, 191, 173, 195, colour::kPanel);
  screen.fillBox(47, 196, 173, 199, 182);
  // Panel boxes.
  screen.fillBox(4, 16, 44, 36, colour::kPanel);
  screen.fillBox(6, 44, 46, 190, colour::kPanel);
  screen.fillBox(214, 106, 302, 114, colour::kPanel);
  screen.fillBox(214, 116, 242, 124, colour::kPanel);
  screen.fillBox(298, 116, 314, 126, colour::kPanel);
  text(game, 174, 106, 44, "SCORE");
  text(game, 174, 116, 46, "LEVEL");
  shadowText(game, 214, 20, 14, 6, "MOLDRAKE");
}
