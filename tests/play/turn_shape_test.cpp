#include "play/turn_shape.h"

#include "play/pass.h"
#include "play_fixture.h"

namespace {

class TurnShapeTest : public PlayTest {};

struct TurnCase {
  const char* name;
  int shape, rotation, x, y;
  std::vector<std::pair<int, int>> blocks;  // settled cells, by top-left corner
  int expectedRotation, expectedX, expectedY;
};

TEST_F(TurnShapeTest, TurnsPushesLiftsSnapsAndRefuses) {
  const std::vector<TurnCase> cases = {
      {"a free turn", 5, 1, 100, 50, {}, 2, 100, 50},
      {"rotation 4 turns on to 1", 5, 4, 100, 50, {}, 1, 100, 50},
      {"pushed off the right wall until it fits", 7, 2, 160, 50, {}, 3, 130, 50},
      {"refused at the wall: back to the old x", 7, 2, 160, 50, {{130, 50}}, 2, 160, 50},
      {"the long shape stood up is lifted a row", 7, 1, 100, 50, {}, 2, 100, 40},
      {"the lift stops at the top", 7, 3, 100, 0, {}, 4, 100, 0},
      {"a lift from half a row low ends at the top", 7, 1, 100, 5, {}, 2, 100, 0},
      {"refused, the lifted y stays", 7, 1, 100, 50, {{100, 70}}, 1, 100, 40},
      {"the long shape laid down is not lifted", 7, 2, 100, 50, {}, 3, 100, 50},
      {"half a row low goes down onto the grid", 5, 1, 100, 55, {}, 2, 100, 60},
      {"refused half a row low keeps the snap", 5, 1, 100, 55, {{100, 80}}, 1, 100, 60},
      {"refused by a cell at the top-left of a new place", 3, 1, 100, 50, {{110, 70}}, 1, 100, 50},
  };
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.name);
    fillPlace(machine.screen, place::kWell, 0);
    for (const auto& [bx, by] : c.blocks) putBlock(bx, by, shapeColour(3));
    placeShape(c.shape, c.x, c.y, c.rotation);
    turnShape(game);
    EXPECT_EQ(state.rotation, c.expectedRotation);
    EXPECT_EQ(state.pieceX, c.expectedX);
    EXPECT_EQ(state.pieceY, c.expectedY);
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
      EXPECT_EQ(state.prevRotation, c.rotation) << "a refused turn leaves the redraw to the pass";
      for (const auto& [bx, by] : c.blocks) EXPECT_TRUE(cellIs(bx, by, shapeColour(3)));
    }
  }
}

TEST_F(TurnShapeTest, OnlyTheTopLeftPixelOfEachNewPlaceIsRead) {
  // The lower half of the place where the turned T's bottom cell goes is occupied: not read.
  machine.screen.fillBox(100, 75, 109, 79, shapeColour(3));
  placeShape(5, 100, 50, 1);
  turnShape(game);
  EXPECT_EQ(state.rotation, 2);
}

TEST_F(TurnShapeTest, ARefusedTurnOfTheLongShapeIsDrawnLiftedInItsOldRotation) {
  putBlock(100, 70, shapeColour(3));
  placeShape(7, 100, 50, 1);
  pushKey(extended(scan::kUp));
  PassCounters counters{5};
  EXPECT_EQ(runPass(game, counters), PassResult::Falling);
  EXPECT_EQ(state.rotation, 1);
  EXPECT_EQ(state.pieceY, 40);
  EXPECT_EQ(state.prevY, 40);
  for (int x = 100; x <= 130; x += 10) {
    EXPECT_TRUE(cellIs(x, 40, shapeColour(7)));
    EXPECT_EQ(pixel(x, 50), 0) << "its old place is erased";
  }
  EXPECT_TRUE(cellIs(100, 70, shapeColour(3)));
}

}  // namespace
