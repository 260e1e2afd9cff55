/*
 * Checks how a shape turns in place, by the rotation and position it ends with and by the pixels
 * it leaves. The main test puts settled cells in the well, places a shape, turns it and compares
 * the result with a table row. A turned shape must also be drawn and recorded as the previous
 * position, while a refused one must leave the settled cells whole. The last test sends the Up key
 * through a whole pass, because the redraw after a refusal happens there.
 */
#include "play/turn_shape.h"

#include "play/pass.h"
#include "play_fixture.h"

namespace {

class TurnShapeTest : public PlayTest {};

struct TurnCase {
  const char* name;
  int shape, rotation, x, y;
  // The empty default lets a row leave this out. Designated initializers must follow the order of
  // declaration, so the field stays between the start and the expected values.
  std::vector<std::pair<int, int>> blocks = {};  // settled cells, by top-left corner
  int expectedRotation, expectedX, expectedY;
};

// The long shape gives the clearest numbers. Laid flat it is 40 pixels wide, so from x 160 it is
// pushed to 130, where it covers 130 to 169. Stood up from y 50 it is lifted to 40 and covers 40
// to 79, so a settled cell at (100,70) refuses the turn.
TEST_F(TurnShapeTest, TurnsPushesLiftsSnapsAndRefuses) {
  const std::vector<TurnCase> cases = {
      {.name = "a free turn",
       .shape = 5,
       .rotation = 1,
       .x = 100,
       .y = 50,
       .expectedRotation = 2,
       .expectedX = 100,
       .expectedY = 50},
      {.name = "rotation 4 turns on to 1",
       .shape = 5,
       .rotation = 4,
       .x = 100,
       .y = 50,
       .expectedRotation = 1,
       .expectedX = 100,
       .expectedY = 50},
      {.name = "pushed off the right wall until it fits",
       .shape = 7,
       .rotation = 2,
       .x = 160,
       .y = 50,
       .expectedRotation = 3,
       .expectedX = 130,
       .expectedY = 50},
      {.name = "refused at the wall: back to the old x",
       .shape = 7,
       .rotation = 2,
       .x = 160,
       .y = 50,
       .blocks = {{130, 50}},
       .expectedRotation = 2,
       .expectedX = 160,
       .expectedY = 50},
      {.name = "the long shape stood up is lifted a row",
       .shape = 7,
       .rotation = 1,
       .x = 100,
       .y = 50,
       .expectedRotation = 2,
       .expectedX = 100,
       .expectedY = 40},
      {.name = "the lift stops at the top",
       .shape = 7,
       .rotation = 3,
       .x = 100,
       .y = 0,
       .expectedRotation = 4,
       .expectedX = 100,
       .expectedY = 0},
      {.name = "a lift from half a row low ends at the top",
       .shape = 7,
       .rotation = 1,
       .x = 100,
       .y = 5,
       .expectedRotation = 2,
       .expectedX = 100,
       .expectedY = 0},
      {.name = "refused, the lifted y stays",
       .shape = 7,
       .rotation = 1,
       .x = 100,
       .y = 50,
       .blocks = {{100, 70}},
       .expectedRotation = 1,
       .expectedX = 100,
       .expectedY = 40},
      {.name = "the long shape laid down is not lifted",
       .shape = 7,
       .rotation = 2,
       .x = 100,
       .y = 50,
       .expectedRotation = 3,
       .expectedX = 100,
       .expectedY = 50},
      {.name = "half a row low goes down onto the grid",
       .shape = 5,
       .rotation = 1,
       .x = 100,
       .y = 55,
       .expectedRotation = 2,
       .expectedX = 100,
       .expectedY = 60},
      {.name = "refused half a row low keeps the snap",
       .shape = 5,
       .rotation = 1,
       .x = 100,
       .y = 55,
       .blocks = {{100, 80}},
       .expectedRotation = 1,
       .expectedX = 100,
       .expectedY = 60},
      {.name = "refused by a cell at the top-left of a new place",
       .shape = 3,
       .rotation = 1,
       .x = 100,
       .y = 50,
       .blocks = {{110, 70}},
       .expectedRotation = 1,
       .expectedX = 100,
       .expectedY = 50},
  };
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one machine, so cells left by the previous row have to go before this row's
    // blocks are put down.
    fillPlace(machine.screen, place::kWell, 0);
    for (const auto& [bx, by] : c.blocks) putBlock(bx, by, shapeColour(3));
    placeShape(c.shape, c.x, c.y, c.rotation);
    turnShape(game);
    EXPECT_EQ(state.rotation, c.expectedRotation);
    EXPECT_EQ(state.pieceX, c.expectedX);
    EXPECT_EQ(state.pieceY, c.expectedY);
    // Taken from the table and not from the state, so a wrong turn cannot choose the branch that
    // checks it.
    const bool turned = c.expectedRotation != c.rotation;
    if (turned) {
      // The turned shape is drawn and is where the next erase will look for it.
      EXPECT_EQ(state.prevRotation, c.expectedRotation);
      EXPECT_EQ(state.prevX, c.expectedX);
      EXPECT_EQ(state.prevY, c.expectedY);
      for (int n = 1; n <= 4; ++n) {
        const Offset cell = cellOffsets(c.shape, c.expectedRotation, n);
        EXPECT_TRUE(cellIs(c.expectedX + cell.x, c.expectedY + cell.y, shapeColour(c.shape)));
      }
    } else {
      // A refusal may still have moved the shape, through the lift or the snap to the grid, but
      // the record of what is on the screen keeps the old rotation.
      EXPECT_EQ(state.prevRotation, c.rotation) << "a refused turn leaves the redraw to the pass";
      for (const auto& [bx, by] : c.blocks) EXPECT_TRUE(cellIs(bx, by, shapeColour(3)));
    }
  }
}

TEST_F(TurnShapeTest, OnlyTheTopLeftPixelOfEachNewPlaceIsRead) {
  // The lower half of the place where the turned T's bottom cell goes is occupied: not read.
  machine.screen.fillBox(100, 75, 109, 79, shapeColour(3));
  // Turned from here, the T has its bottom cell at (100,70). The box starts at y 75, so the pixel
  // that is read is still empty and the turn goes through.
  placeShape(5, 100, 50, 1);
  turnShape(game);
  EXPECT_EQ(state.rotation, 2);
}

TEST_F(TurnShapeTest, ARefusedTurnOfTheLongShapeIsDrawnLiftedInItsOldRotation) {
  putBlock(100, 70, shapeColour(3));
  placeShape(7, 100, 50, 1);
  // The key is queued before the pass, which has to take the turn, its refusal and the redraw in
  // one go.
  pushKey(extended(scan::kUp));
  PassCounters counters{5};
  EXPECT_EQ(runPass(game, counters), PassResult::Falling);
  EXPECT_EQ(state.rotation, 1);
  EXPECT_EQ(state.pieceY, 40);
  // The previous y has followed the lift, so the next erase looks for the shape in row 40, where
  // it now stands.
  EXPECT_EQ(state.prevY, 40);
  for (int x = 100; x <= 130; x += 10) {
    EXPECT_TRUE(cellIs(x, 40, shapeColour(7)));
    EXPECT_EQ(pixel(x, 50), 0) << "its old place is erased";
  }
  EXPECT_TRUE(cellIs(100, 70, shapeColour(3)));
}

}  // namespace
