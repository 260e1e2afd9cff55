#include "play/settle_shape.h"

#include "play/pass.h"
#include "play_fixture.h"

namespace {

class SettleShapeTest : public PlayTest {
 protected:
  SettleShapeTest() {
    state.nextPiece = 3;
    state.pieceType = 2;
  }
  // A settled cell that shows `signature` only at its pixels (5,1) and (5,8), the pixels the
  // repair reads; everything else of it is colour 7.
  void putMarkedCell(int x, int y, int signature) {
    putBlock(x, y, 7);
    machine.screen.setPixel(x + 5, y + 1, signature);
    machine.screen.setPixel(x + 5, y + 8, signature);
  }
};

TEST_F(SettleShapeTest, CellClassesFollowTheSignatureColours) {
  const std::vector<std::pair<int, CellClass>> cases = {{shapeColour(7), 7},
                                                        {shapeColour(1), 1},
                                                        {shapeColour(2), 2},
                                                        {shapeColour(3), 3},
                                                        {shapeColour(4), 4},
                                                        {shapeColour(5), 5},
                                                        {shapeColour(6), 6},
                                                        {specialColour(2), 9},
                                                        {specialColour(1), 10},
                                                        {0, 0},
                                                        {26, 8},
                                                        {colour::kFloorLine, 8},
                                                        {kPanelColour, 8},
                                                        {255, 8},
                                                        {-1, 0}};
  for (const auto& [colour, cellClass] : cases) EXPECT_EQ(cellClassOf(colour), cellClass) << colour;
}

TEST_F(SettleShapeTest, AShapeOnTheFloorGetsAFloorPatchUnderEachColumn) {
  placeShape(2, 100, 170, 1);
  EXPECT_EQ(settleShape(game), ScreenId::ShapeStart);
  for (int x = 100; x <= 119; ++x) {
    const int floor = place::kFloorTop;
    EXPECT_EQ(pixel(x, floor), colour::kFloorLine);
    for (int y = floor + 1; y <= floor + 5; ++y) EXPECT_EQ(pixel(x, y), kPanelColour);
    for (int y = floor + 6; y < kScreenHeight; ++y) EXPECT_EQ(pixel(x, y), kFloorColour);
  }
  EXPECT_EQ(pixel(99, place::kFloorTop), kFloorColour);
  EXPECT_EQ(pixel(120, place::kFloorTop), kFloorColour);
  EXPECT_TRUE(cellIs(100, 170, shapeColour(2)) && cellIs(110, 180, shapeColour(2)));
}

TEST_F(SettleShapeTest, CellsUnderTheShapeAreRepaintedWholeFromTheirClass) {
  // An S lying flat: its columns end at different heights, and its right column rests on a
  // special cell.
  putMarkedCell(100, 170, shapeColour(3));
  putMarkedCell(110, 170, shapeColour(4));
  putMarkedCell(120, 160, specialColour(2));
  placeShape(1, 100, 150, 1);
  settleShape(game);
  EXPECT_TRUE(cellIs(100, 170, shapeColour(3)));
  EXPECT_TRUE(cellIs(110, 170, shapeColour(4)));
  EXPECT_TRUE(cellIs(120, 160, specialColour(2)));
}

TEST_F(SettleShapeTest, AHalfRowLandingIsDrawnOnTheGridAndTheCellsItCoveredAreMadeWhole) {
  putMarkedCell(100, 180, shapeColour(5));
  putMarkedCell(110, 180, shapeColour(6));
  placeShape(2, 100, 165, 1);  // its lower cells cover the upper halves of both
  PassCounters counters{2};
  ASSERT_EQ(runPass(game, counters), PassResult::Landed);
  EXPECT_EQ(settleShape(game), ScreenId::ShapeStart);
  EXPECT_TRUE(cellIs(100, 160, shapeColour(2)));
  EXPECT_TRUE(cellIs(110, 170, shapeColour(2)));
  EXPECT_TRUE(cellIs(100, 180, shapeColour(5)));
  EXPECT_TRUE(cellIs(110, 180, shapeColour(6)));
}

TEST_F(SettleShapeTest, ALandingAtTheTopEndsTheGameWithNothingElse) {
  putBlock(100, 20, shapeColour(3));
  state.score = 70;
  state.nextPiece = 5;
  placeShape(2, 100, 5, 1);
  state.pieceY = 0;  // back on the grid, drawn half a row low
  EXPECT_EQ(settleShape(game), ScreenId::GameOverWipe);
  EXPECT_TRUE(cellIs(100, 0, shapeColour(2)));
  EXPECT_TRUE(cellIs(110, 10, shapeColour(2)));
  EXPECT_EQ(pixel(100, 20), 0) << "the cell the falling shape covered is not repaired";
  EXPECT_EQ(state.pieceType, 2);
  EXPECT_EQ(state.nextPiece, 5);
  EXPECT_EQ(state.score, 70);
}

class ColumnBlastTest : public SettleShapeTest {
 protected:
  // Cells of shapes 4 and 5 show the blast colours 51 and 184 at their pixel (5,0), where the
  // blast reads the cell under a landed cell once the repair has repainted it.
  ColumnBlastTest() {
    game.sprites.shapeImage[3].pixels[5] = colour::kBlastAqua;
    game.sprites.shapeImage[4].pixels[5] = colour::kBlastEmber;
  }
  // The long shape upright in column 100, its lowest cell (cell 4) special, on a column of
  // cells; its single down point is listed four times.
  void landUprightOn(int underColour, int specialKind) {
    putBlock(100, 180, shapeColour(3));
    putBlock(100, 170, underColour);
    putBlock(110, 180, shapeColour(4));  // a neighbour the blast must leave
    state.specialKind = specialKind;
    state.specialCell = specialKind == 0 ? 0 : 4;
    placeShape(7, 100, 130, 2);
  }
};

TEST_F(ColumnBlastTest, BlastColoursOnEachOtherEmptyTheColumnUnderTheLandedCellOnce) {
  // Under: a cell of shape 4 (51 at its pixel (5,0)), of shape 5 (184), a kind-2 special (123).
  for (const int under : {shapeColour(4), shapeColour(5), specialColour(2)}) {
    SCOPED_TRACE("under " + std::to_string(under));
    fillPlace(machine.screen, place::kWell, 0);
    state.level = 3;
    state.score = 5;
    landUprightOn(under, 2);
    FrameRecorder recorder(machine);
    EXPECT_EQ(settleShape(game), ScreenId::ShapeStart);
    EXPECT_EQ(state.score, 5 + 30) << "10 per level, once, outside the landing's points";
    EXPECT_EQ(countColour(100, 160, 109, 189, 0), 300) << "emptied from the cell's top edge";
    for (int y = 130; y <= 150; y += 10) EXPECT_TRUE(cellIs(100, y, shapeColour(7)));
    EXPECT_TRUE(cellIs(110, 180, shapeColour(4)));
    EXPECT_EQ(pixel(105, place::kFloorTop), kFloorColour) << "the floor stays";
    // The column flashes 66, 4, 0.
    std::vector<int> flashes;
    for (const Frame& f : recorder.frames()) {
      const int c = frameAt(f, 105, 185);
      if (flashes.empty() || flashes.back() != c) flashes.push_back(c);
    }
    EXPECT_EQ(flashes,
              (std::vector<int>{shapeColour(3), colour::kFlashBright, colour::kFlashDark, 0}));
  }
}

TEST_F(ColumnBlastTest, NoBlastWithoutBlastColoursOnBothSides) {
  struct Case {
    int under, specialKind;
  };
  // A cell without a blast colour under a kind-2 special; blast colours under a kind-1
  // special or under a plain cell; and 51 under that the repair paints over as the floor.
  for (const Case c : {Case{shapeColour(3), 2}, Case{shapeColour(4), 1}, Case{shapeColour(4), 0},
                       Case{colour::kBlastAqua, 2}}) {
    SCOPED_TRACE("under " + std::to_string(c.under) + " kind " + std::to_string(c.specialKind));
    fillPlace(machine.screen, place::kWell, 0);
    state.score = 0;
    landUprightOn(c.under, c.specialKind);
    settleShape(game);
    EXPECT_EQ(state.score, 0);
    EXPECT_NE(pixel(105, 175), 0);
    EXPECT_NE(pixel(105, 165), 0);
  }
}

TEST_F(ColumnBlastTest, ARepeatedDownPointBlastsItsColumnOnce) {
  // The square's left column rests on a blast colour, its right one does not.
  putBlock(100, 180, shapeColour(5));
  putBlock(110, 180, shapeColour(4));
  state.specialKind = 2;
  state.specialCell = 3;  // the square's lower left cell
  placeShape(2, 100, 160, 1);
  settleShape(game);
  EXPECT_EQ(state.score, 10);
  EXPECT_EQ(countColour(100, 170, 109, 189, 0), 200);
  EXPECT_TRUE(cellIs(110, 170, shapeColour(2)));
  EXPECT_EQ(pixel(115, 180), colour::kBlastAqua);
}

TEST_F(SettleShapeTest, ALandingResolvesAndClearsThePreviewBox) {
  fillPlace(machine.screen, place::kPreviewBox, 7);
  placeShape(2, 100, 170, 1);
  state.nextPiece = 6;
  settleShape(game);
  EXPECT_EQ(state.pieceType, 6);
  EXPECT_EQ(state.pieceY, 0);
  EXPECT_EQ(countColour(place::kPreviewBox, kPanelColour), 41 * 21);
  state.previewOn = 0;
  fillPlace(machine.screen, place::kPreviewBox, 7);
  placeShape(2, 100, 150, 1);
  settleShape(game);
  EXPECT_EQ(countColour(place::kPreviewBox, 7), 41 * 21);
}

}  // namespace
