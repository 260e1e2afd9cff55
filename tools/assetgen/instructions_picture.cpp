// INSTRUCT.PIC: one page that explains the game to a new player, with the keys drawn as key caps
// and the gem and the bomb shown with their own cell images.
#include "art_kit.h"

namespace {

constexpr int kBody = 29;    // light grey
constexpr int kNumber = 44;  // yellow
constexpr int kPanelFill = 176;

// Fills rows y1 to y2 from x 3 to 316 and then draws the bevel on the same box. The fill covers
// whatever was there, so a panel has to be painted before the text and caps that stand on it.
void panel(ScreenServices& screen, int y1, int y2) {
  screen.fillBox(3, y1, 316, y2, kPanelFill);
  bevel(screen, 3, y1, 316, y2, 134, 16);
}

// Key caps with a drawn symbol instead of a letter.
enum class Symbol { Left, Right, Up, Semicolon, Less };

// Has keyCap draw a cap with an empty label, then strokes the symbol in colour 16 around the point
// (x + 6, y + 5). No stroke goes further than 3 pixels from that point: for a cap at x 8 the
// symbol stays within x 11 to 17.
void symbolCap(Game& game, int x, int y, Symbol symbol) {
  keyCap(game, x, y, 13, "");
  ScreenServices& screen = game.screen;
  const int cx = x + 6, cy = y + 5;
  switch (symbol) {
    case Symbol::Left:
      // The shaft is 7 pixels long. Both strokes of the head start at its tip and run back to the
      // middle column, ending 3 rows above and below.
      screen.drawLine(cx - 3, cy, cx + 3, cy, 16);
      screen.drawLine(cx - 3, cy, cx, cy - 3, 16);
      screen.drawLine(cx - 3, cy, cx, cy + 3, 16);
      break;
    case Symbol::Right:
      screen.drawLine(cx - 3, cy, cx + 3, cy, 16);
      screen.drawLine(cx + 3, cy, cx, cy - 3, 16);
      screen.drawLine(cx + 3, cy, cx, cy + 3, 16);
      break;
    case Symbol::Up:
      screen.drawLine(cx, cy - 3, cx, cy + 3, 16);
      screen.drawLine(cx, cy - 3, cx - 3, cy, 16);
      screen.drawLine(cx, cy - 3, cx + 3, cy, 16);
      break;
    case Symbol::Semicolon:
      // Two dots of 2x2 pixels with two empty rows between them; the single pixel under the lower
      // one makes the tail.
      screen.fillBox(cx - 1, cy - 3, cx, cy - 2, 16);
      screen.fillBox(cx - 1, cy + 1, cx, cy + 2, 16);
      screen.setPixel(cx - 1, cy + 3, 16);
      break;
    case Symbol::Less:
      screen.drawLine(cx + 2, cy - 3, cx - 2, cy, 16);
      screen.drawLine(cx - 2, cy, cx + 2, cy + 3, 16);
      break;
  }
}

}  // namespace

// Works from back to front: the wall, the title, then each panel followed by its own content. The
// panels take rows 21-41, 43-95, 97-145 and 147-185 with one row of wall between neighbours, so a
// taller panel means moving everything below it.
void paintInstructionsPicture(Game& game) {
  ScreenServices& screen = game.screen;
  stoneWall(screen, 0, 0, 319, 199);
  bigText(game, 96, 2, 2, {44, 44, 44, 43, 43, 43, 42, 42, 42, 41, 41, 41, 40, 40, 40, 4}, 16,
          "MOLDRAKE");

  // What the game is.
  panel(screen, 21, 41);
  text(game, 8, 24, kBody, "STACK THE FALLING SHAPES  A FULL ROW");
  text(game, 8, 33, kBody, "VANISHES  A FULL WELL ENDS THE GAME");

  // The keys.
  panel(screen, 43, 95);
  symbolCap(game, 8, 46, Symbol::Left);
  symbolCap(game, 24, 46, Symbol::Right);
  text(game, 44, 48, kBody, "MOVE");
  symbolCap(game, 160, 46, Symbol::Up);
  text(game, 180, 48, kBody, "TURN");
  // Each cap is placed from the x that keyCap returned for the one before, so a change of width
  // moves the rest of the line along.
  int x = keyCap(game, 8, 58, 44, "SHIFT") + 3;
  x = keyCap(game, x, 58, 36, "CTRL") + 3;
  x = keyCap(game, x, 58, 28, "ALT") + 6;
  text(game, x, 60, kBody, "DROP FAST FOR BONUS");
  keyCap(game, 8, 70, 20, "F1");
  text(game, 32, 72, kBody, "OR");
  symbolCap(game, 52, 70, Symbol::Semicolon);
  text(game, 70, 72, kBody, "SOUND");
  keyCap(game, 160, 70, 20, "F2");
  text(game, 184, 72, kBody, "OR");
  symbolCap(game, 204, 70, Symbol::Less);
  text(game, 222, 72, kBody, "PREVIEW");
  keyCap(game, 8, 82, 28, "ESC");
  text(game, 44, 84, kBody, "END THE GAME");

  // Rows, the meter and levels.
  panel(screen, 97, 145);
  text(game, 8, 100, kBody, "ROWS AT ONCE");
  text(game, 8, 109, kBody, "POINTS");
  const char* const rows[4] = {"1", "2", "3", "4"};
  const char* const points[4] = {"40", "70", "110", "200"};
  for (int i = 0; i < 4; ++i) {
    // Taking off the text's width lines the columns up on the right, at x 168, 208, 248 and 288:
    // the "4" ends where the "200" below it ends.
    text(game, 144 + 40 * i + 24 - textWidth(rows[i]), 100, kNumber, rows[i]);
    text(game, 144 + 40 * i + 24 - textWidth(points[i]), 109, kNumber, points[i]);
  }
  text(game, 8, 118, kBody, "AND 10 MORE FOR EACH LEVEL");
  text(game, 8, 127, kBody, "EACH ROW ADDS A STEP TO THE METER");
  text(game, 8, 136, kBody, "14 STEPS RAISE THE LEVEL AND THE SPEED");

  // The gem and the bomb.
  panel(screen, 147, 185);
  paintCellImage(screen, 8, 9, 151);
  text(game, 26, 150, kBody, "TWO GEMS SIDE BY SIDE IN A FULL ROW");
  text(game, 26, 159, kBody, "DOUBLE THE POINTS");
  paintCellImage(screen, 9, 9, 169);
  text(game, 26, 168, kBody, "A BOMB THAT LANDS ON A BLOCK BLASTS");
  text(game, 26, 177, kBody, "THE COLUMN UNDER IT");

  // The menu's speed setting.
  shadowText(game, 20, 189, kNumber, 16, "SET SPEED IN THE MENU  0 IS FASTEST");
}
