/*
 * Draws the preview and measures the resulting pixels, first for the position of each shape and
 * then for the special cell. The inputs are state.nextPiece and the nextSpecial fields, set before
 * drawPreview runs.
 */
#include "play/preview.h"

#include "play_fixture.h"

namespace {

class PreviewTest : public PlayTest {};

TEST_F(PreviewTest, TheWaitingShapeIsCentredInTheBoxByItsWidth) {
  struct Case {
    int shape, left, right, bottom;
  };
  // The box is 41 pixels wide from x 4. A 30-pixel shape leaves 11 over, and half of that rounds
  // down to 5, so it spans 9 to 38; the square starts at 4 + 10 = 14 and the 40-pixel bar at 4.
  const Case cases[] = {{.shape = 1, .left = 9, .right = 38, .bottom = 35},
                        {.shape = 2, .left = 14, .right = 33, .bottom = 35},
                        {.shape = 3, .left = 9, .right = 38, .bottom = 35},
                        {.shape = 4, .left = 9, .right = 38, .bottom = 35},
                        {.shape = 5, .left = 9, .right = 38, .bottom = 35},
                        {.shape = 6, .left = 9, .right = 38, .bottom = 35},
                        {.shape = 7, .left = 4, .right = 43, .bottom = 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE("shape " + std::to_string(c.shape));
    machine.screen.fillBox(0, 10, 49, 40, 7);
    state.nextPiece = c.shape;
    drawPreview(game);
    // Starting values outside the scanned area make the checks fail when no pixel of the shape's
    // colour is found.
    int left = 999, right = -1, top = 999, bottom = -1;
    for (int y = 10; y <= 40; ++y) {
      for (int x = 0; x <= 49; ++x) {
        if (pixel(x, y) != shapeColour(c.shape)) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
    EXPECT_EQ(top, 16);
    EXPECT_EQ(bottom, c.bottom);
    EXPECT_EQ(pixel(4, 36), kPanelColour) << "the box is cleared first";
    EXPECT_EQ(pixel(3, 16), 7) << "nothing outside the box";
    EXPECT_EQ(pixel(45, 36), 7);
  }
}

TEST_F(PreviewTest, ShowsTheWaitingShapesSpecialCellAndKeepsTheFallingOnes) {
  // The falling and waiting shapes get different kinds and cells, so drawing from the wrong pair
  // of fields would colour the wrong cell.
  state.specialKind = 1;
  state.specialCell = 2;
  state.nextSpecialKind = 2;
  state.nextSpecialCell = 3;
  state.nextPiece = 5;  // the T: cell 3 is the middle of its lower row
  drawPreview(game);
  EXPECT_TRUE(cellIs(19, 26, specialColour(2)));
  EXPECT_TRUE(cellIs(19, 16, shapeColour(5)));
  EXPECT_TRUE(cellIs(9, 26, shapeColour(5)));
  EXPECT_TRUE(cellIs(29, 26, shapeColour(5)));
  EXPECT_EQ(state.specialKind, 1);
  EXPECT_EQ(state.specialCell, 2);
  EXPECT_EQ(state.nextSpecialKind, 2);
  EXPECT_EQ(state.nextSpecialCell, 3);
}

}  // namespace
