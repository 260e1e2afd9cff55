// SCREEN.PIC: the framed well with its floor, the preview and the meter on the left, the title,
// the score, level and delay boxes and the keys on the right.
#include "art_kit.h"

namespace {

// The well's frame: a dark red pillar each side, lit from the left.
void paintFrame(ScreenServices& screen) {
  const place::Rect& well = place::kWell;
  const int left[3] = {182, 110, 181};        // x 47..49
  const int right[4] = {181, 110, 134, 182};  // x 170..173
  for (int i = 0; i < 3; ++i)
    screen.drawLine(well.x1 - 3 + i, well.y1, well.x1 - 3 + i, well.y2, left[i]);
  for (int i = 0; i < 4; ++i)
    screen.drawLine(well.x2 + 1 + i, well.y1, well.x2 + 1 + i, well.y2, right[i]);
  // The floor: its top line and body look exactly like the patch that repairs it.
  const int floor = place::kFloorTop;
  screen.drawLine(47, floor, 173, floor, colour::kFloorLine);
  screen.fillBox(47, floor + 1, 173, floor + 5, colour::kPanel);
  screen.drawLine(47, floor + 6, 173, floor + 6, 182);
  screen.fillBox(47, floor + 7, 173, kScreenHeight - 1, 181);
  screen.fillBox(well.x1, well.y1, well.x2, well.y2, 0);
}

void paintLeftPanel(Game& game) {
  ScreenServices& screen = game.screen;
  screen.fillBox(0, 0, 46, 199, 200);
  stoneWall(screen, 0, 0, 46, 199);
  // The preview box and its label.
  text(game, 8, 4, 93, "NEXT");
  const place::Rect& preview = place::kPreviewBox;
  screen.fillBox(preview.x1, preview.y1, preview.x2, preview.y2, colour::kPanel);
  bevel(screen, 3, 15, 45, 37, 110, 176, true);
  bevel(screen, 2, 14, 46, 38, 134, 16, true);
  // The level meter.
  const place::Rect& meter = place::kMeterColumn;
  screen.fillBox(meter.x1, meter.y1, meter.x2, meter.y2, colour::kPanel);
  // Its frame is inset on three sides; the well's wall is the fourth.
  screen.drawLine(5, 43, 46, 43, 176);
  screen.drawLine(5, 43, 5, 191, 176);
  screen.drawLine(6, 191, 46, 191, 110);
  screen.drawLine(4, 42, 46, 42, 16);
  screen.drawLine(4, 42, 4, 192, 16);
  screen.drawLine(5, 192, 46, 192, 134);
  // The meter's scale: a tick beside every step.
  for (int y = place::kMeterTopY; y <= place::kMeterBottomY; y += 10)
    screen.drawLine(2, y, 3, y, y == place::kMeterTopY ? 44 : 110);
}

void paintRightPanel(Game& game) {
  ScreenServices& screen = game.screen;
  stoneWall(screen, 174, 0, 319, 199);
  // The title.
  screen.fillBox(178, 4, 315, 33, 176);
  bevel(screen, 178, 4, 315, 33, 134, 16);
  bigText(game, 183, 9, 2, {44, 44, 44, 43, 43, 43, 42, 42, 42, 41, 41, 41, 40, 40, 40, 4}, 184,
          "MOLDRAKE");
  // A little stack of cells under the title.
  const int stack[][3] = {{7, 0, 0},    {7, 10, 0},   {7, 20, 0},    {7, 30, 0},    {2, 50, 0},
                          {2, 60, 0},   {5, 80, 0},   {5, 90, 0},    {5, 100, 0},   {5, 90, -10},
                          {1, 110, 0},  {1, 120, 0},  {1, 120, -10}, {1, 130, -10}, {2, 50, -10},
                          {2, 60, -10}, {8, 40, 0},   {9, 70, 0},    {3, 0, -10},   {3, 10, -10},
                          {3, 20, -10}, {3, 20, -20}, {6, 100, -10}, {6, 110, -10}, {6, 110, -20},
                          {4, 70, -10}, {4, 80, -10}, {4, 60, -20},  {4, 50, -20}};
  for (const auto& cell : stack) paintCellImage(screen, cell[0], 177 + cell[1], 76 + cell[2]);
  screen.fillBox(176, 86, 317, 87, 16);
  // Score, level and delay.
  screen.fillBox(208, 92, 317, 139, 176);
  bevel(screen, 208, 92, 317, 139, 134, 16);
  text(game, 222, 96, 92, "SCORE");
  // The score and level boxes reach left over the leading blank of their numbers.
  const place::Rect& score = place::kScoreBox;
  screen.fillBox(place::kNumberX, score.y1, score.x2, score.y2, colour::kPanel);
  bevel(screen, place::kNumberX - 1, score.y1 - 1, score.x2 + 1, score.y2 + 1, 16, 110);
  const place::Rect& level = place::kLevelBox;
  screen.fillBox(place::kNumberX, level.y1, level.x2, level.y2, colour::kPanel);
  bevel(screen, place::kNumberX - 1, level.y1 - 1, level.x2 + 1, level.y2 + 1, 16, 110);
  const place::Rect& delay = place::kDelayBox;
  screen.fillBox(delay.x1, delay.y1, delay.x2, delay.y2, colour::kPanel);
  bevel(screen, delay.x1 - 1, delay.y1 - 1, delay.x2 + 1, delay.y2 + 1, 16, 110);
  text(game, 214, 129, 94, "LEVEL");
  // The keys of a game.
  screen.fillBox(178, 146, 315, 193, 176);
  bevel(screen, 178, 146, 315, 193, 134, 16);
  const char* const keys[3][2] = {{"F1", "SOUND"}, {"F2", "PREVIEW"}, {"ESC", "END GAME"}};
  for (int i = 0; i < 3; ++i) {
    keyCap(game, 184, 150 + 14 * i, 28, keys[i][0]);
    text(game, 220, 152 + 14 * i, 28, keys[i][1]);
  }
}

}  // namespace

void paintScreenPicture(Game& game) {
  paintLeftPanel(game);
  paintRightPanel(game);
  paintFrame(game.screen);
}
