/*
 * Paints a landed position, runs resolveLanding and checks score, pixels, the next shape and
 * timing. Full rows and pairs are found from the screen's pixels, so the tests make them by
 * painting alone and do not draw the landing piece separately. Each call also hands the waiting
 * shape and special cell to the falling ones and rolls new ones. Tests that clear rows in a loop
 * therefore reset the well, score and meter, but not the shapes, before each call.
 */
#include "play/resolve_landing.h"

#include "play_fixture.h"

namespace {

class ResolveLandingTest : public PlayTest {
 protected:
  ResolveLandingTest() {
    state.pieceType = 4;
    state.nextPiece = 6;
  }
};

// Repeated float addition gathers rounding error that a single product would not: 25 steps stay
// just below 5, while 25 * 0.2f gives 5.
float fastDropBonus(int passes) {
  float bonus = 0.0f;
  for (int i = 0; i < passes; ++i) bonus += 0.2f;
  return bonus;
}

TEST(LandingPoints, FollowTheRuleForBonusRowsLevelAndPairs) {
  struct Case {
    float dropBonus;
    int level, rows, pairRows, points;
  };
  // The points are (whole bonus x level + row points) x (pairRows + 1). Row points are 40, 70, 110
  // or 200 for one to four rows, plus 10 x level, and nothing without rows. Bonus 2.6 at level 3
  // with two rows and one pair row gives 2 x 3 + 70 + 30 = 106, doubled to 212. The bonus loses
  // its fraction before the multiplication: 4.8 at level 2 gives 8, not 9.
  const Case cases[] = {
      {.dropBonus = 0.0f, .level = 1, .rows = 0, .pairRows = 0, .points = 0},
      {.dropBonus = 4.8f, .level = 2, .rows = 0, .pairRows = 0, .points = 8},
      {.dropBonus = 0.0f, .level = 1, .rows = 1, .pairRows = 0, .points = 50},
      {.dropBonus = 0.0f, .level = 5, .rows = 4, .pairRows = 0, .points = 250},
      {.dropBonus = 2.6f, .level = 3, .rows = 2, .pairRows = 1, .points = 212},
      {.dropBonus = 0.0f, .level = 2, .rows = 3, .pairRows = 0, .points = 130},
      {.dropBonus = 0.0f, .level = 1, .rows = 2, .pairRows = 2, .points = 240},
      {.dropBonus = fastDropBonus(5), .level = 1, .rows = 0, .pairRows = 0, .points = 1},
      {.dropBonus = fastDropBonus(25), .level = 1, .rows = 0, .pairRows = 0, .points = 4},
      {.dropBonus = fastDropBonus(25), .level = 3, .rows = 0, .pairRows = 0, .points = 12},
      {.dropBonus = fastDropBonus(25), .level = 2, .rows = 1, .pairRows = 0, .points = 8 + 40 + 20},
      {.dropBonus = 0.99f, .level = 7, .rows = 0, .pairRows = 0, .points = 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(landingPoints(c.dropBonus, c.level, c.rows, c.pairRows), c.points)
        << "bonus " << c.dropBonus << " level " << c.level << " rows " << c.rows << " pairs "
        << c.pairRows;
  }
  // If the sum reached 5, the cases built on 25 passes would no longer test how a bonus just below
  // a whole number is cut.
  EXPECT_LT(fastDropBonus(25), 5.0f);
}

TEST_F(ResolveLandingTest, ALandingWithoutFullRowsOnlyBringsInTheNextShape) {
  state.pieceX = 130;
  state.pieceY = 170;
  state.rotation = state.prevRotation = 3;
  state.nextSpecialKind = 2;
  state.nextSpecialCell = 3;
  state.score = 40;
  fillRow(180, shapeColour(3), {160});
  const Frame before = machine.screen.frame();
  resolveLanding(game);
  EXPECT_EQ(machine.screen.frame(), before);
  EXPECT_EQ(state.score, 40);
  EXPECT_EQ(state.rowsCleared, 0);
  EXPECT_EQ(state.pieceType, 6);
  EXPECT_GE(state.nextPiece, 1);
  EXPECT_LE(state.nextPiece, 7);
  EXPECT_EQ(state.specialKind, 2);
  EXPECT_EQ(state.specialCell, 3);
  for (int GameState::*field : {&GameState::pieceX, &GameState::prevX})
    EXPECT_EQ(state.*field, place::kSpawnX);
  for (int GameState::*field : {&GameState::pieceY, &GameState::prevY})
    EXPECT_EQ(state.*field, place::kSpawnY);
  for (int GameState::*field : {&GameState::rotation, &GameState::prevRotation})
    EXPECT_EQ(state.*field, 1);
}

TEST_F(ResolveLandingTest, RandomNumbersGoToTheShapeThenTheSpecialKindThenItsCell) {
  // A second machine with the same seed tells which numbers come.
  TestMachine twin;
  machine.screen.seedRandom(-4321.5f);
  twin.screen.seedRandom(-4321.5f);
  int kinds[3] = {0, 0, 0};
  for (int landing = 0; landing < 300; ++landing) {
    const int waiting = state.nextPiece;
    const int waitingKind = state.nextSpecialKind, waitingCell = state.nextSpecialCell;
    resolveLanding(game);
    const int shape = static_cast<int>(twin.screen.randomUnit() * 7.0f) + 1;
    // The roll runs from 1 to 15 and counts only up to 2, the limit set by the fixture: 0.1 gives
    // kind 2, while 0.25 gives 4 and so no special cell.
    int kind = static_cast<int>(twin.screen.randomUnit() * 15.0f) + 1;
    if (kind > 2) kind = 0;
    // A third number is drawn only when there is a special cell. One draw too many or too few
    // would shift the later numbers and break the match with the twin.
    const int cell = kind == 0 ? 0 : static_cast<int>(twin.screen.randomUnit() * 4.0f) + 1;
    ASSERT_EQ(state.pieceType, waiting);
    ASSERT_EQ(state.nextPiece, shape);
    ASSERT_EQ(state.specialKind, waitingKind);
    ASSERT_EQ(state.specialCell, waitingCell);
    ASSERT_EQ(state.nextSpecialKind, kind);
    ASSERT_EQ(state.nextSpecialCell, cell);
    ++kinds[kind];
  }
  EXPECT_GT(kinds[1], 0);
  EXPECT_GT(kinds[2], 0);
  EXPECT_GT(kinds[0], kinds[1] + kinds[2]);
}

TEST_F(ResolveLandingTest, FullRowsApartAreBothClearedAndTheRowBetweenComesDown) {
  fillRow(160, shapeColour(3));
  fillRow(170, shapeColour(4), {50, 60});
  fillRow(180, shapeColour(5));
  // Two cleared rows lie below this block but only one below row 170, so the block falls 20 pixels
  // to y 170 and that row 10 pixels to y 180.
  putBlock(90, 150, shapeColour(7));
  resolveLanding(game);
  EXPECT_EQ(state.score, 70 + 10);
  EXPECT_EQ(state.rowsTotal, 2);
  std::vector<std::string> expected(19, "............");
  expected[17] = "....#.......";
  expected[18] = "..##########";
  EXPECT_EQ(well(), expected);
  EXPECT_TRUE(cellIs(70, 180, shapeColour(4)));
  EXPECT_TRUE(cellIs(90, 170, shapeColour(7)));
}

TEST_F(ResolveLandingTest, TheBandAboveAClearedRowMovesDownExactlyOneRow) {
  // A pattern that is not cell-shaped, so a band moved by the wrong distance shows.
  for (int y = 100; y < 150; ++y)
    for (int x = 50; x < 170; ++x) machine.screen.setPixel(x, y, (x * 7 + y * 3) % 200 + 1);
  // An empty pixel at the start of each of its rows: they are not full.
  for (int y = 100; y < 150; y += 10) machine.screen.setPixel(50, y, 0);
  fillRow(150, shapeColour(6));
  const Frame before = machine.screen.frame();
  resolveLanding(game);
  for (int y = 100; y < 150; ++y)
    for (int x = 50; x < 170; ++x)
      ASSERT_EQ(pixel(x, y + 10), frameAt(before, x, y)) << x << "," << y;
  // The moved band starts at y 110, so the 110 pixel rows above it must be empty. The pattern runs
  // from 1 to 200, so a strip left behind would lower this count.
  EXPECT_EQ(countColour(50, 0, 169, 109, 0), 120 * 110);
  EXPECT_EQ(pixel(49, 150), kFloorColour) << "the walls do not move";
}

TEST_F(ResolveLandingTest, RowBonusByNumberOfRowsAtOnce) {
  struct Case {
    int rows, level, points;
  };
  for (const Case c :
       {Case{.rows = 1, .level = 1, .points = 50}, Case{.rows = 2, .level = 1, .points = 80},
        Case{.rows = 3, .level = 2, .points = 130}, Case{.rows = 4, .level = 5, .points = 250}}) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows at level " + std::to_string(c.level));
    fillPlace(machine.screen, place::kWell, 0);
    state.score = 0;
    state.level = c.level;
    state.rowsTotal = 0;
    state.meterY = place::kMeterBottomY;
    // Rows stack upwards from the bottom: four of them fill y 180, 170, 160 and 150.
    for (int r = 0; r < c.rows; ++r) fillRow(180 - 10 * r, shapeColour(3));
    resolveLanding(game);
    EXPECT_EQ(state.score, c.points);
    EXPECT_EQ(state.rowsCleared, 0) << "handed to the meter";
    EXPECT_EQ(state.rowsTotal, c.rows);
    EXPECT_EQ(countColour(place::kWell, 0), 120 * 190);
  }
}

TEST_F(ResolveLandingTest, AFullRowFlashesBeforeItGoes) {
  fillRow(180, shapeColour(3));
  // Created after the row is filled, so its first frame shows the row in its own colour.
  FrameRecorder recorder(machine);
  resolveLanding(game);
  std::vector<int> flashes;
  for (const Frame& f : recorder.frames()) {
    const int c = frameAt(f, 100, 185);
    if (flashes.empty() || flashes.back() != c) flashes.push_back(c);
  }
  EXPECT_EQ(flashes, (std::vector<int>{shapeColour(3), colour::kFlashBright, colour::kFlashDark}));
  // No look falls after the row is emptied, so the recorded colours end with the dark flash and
  // the empty row is read from the screen.
  EXPECT_EQ(pixel(100, 185), 0);
}

// The points are for level 1, where one row is worth 50 and two are worth 80. Each full row
// holding a pair adds one to the multiplier, however many pairs it has, so two such rows give 80 x
// 3 = 240.
struct PairCase {
  const char* name;
  std::vector<std::pair<int, int>> pairCells;  // (x, row y) of pair-coloured cells
  std::vector<int> fullRows;
  bool wallIsPairColour;
  int points;
};

TEST_F(ResolveLandingTest, PairsInFullRowsMultiplyThePoints) {
  const std::vector<PairCase> cases = {
      {.name = "one pair",
       .pairCells = {{80, 180}, {90, 180}},
       .fullRows = {180},
       .wallIsPairColour = false,
       .points = 100},
      {.name = "three neighbours count once",
       .pairCells = {{80, 180}, {90, 180}, {100, 180}},
       .fullRows = {180},
       .wallIsPairColour = false,
       .points = 100},
      {.name = "two pairs in one row count once",
       .pairCells = {{50, 180}, {60, 180}, {140, 180}, {150, 180}},
       .fullRows = {180},
       .wallIsPairColour = false,
       .points = 100},
      {.name = "apart is no pair",
       .pairCells = {{80, 180}, {100, 180}},
       .fullRows = {180},
       .wallIsPairColour = false,
       .points = 50},
      {.name = "a pair in each of two rows",
       .pairCells = {{50, 170}, {60, 170}, {150, 180}, {160, 180}},
       .fullRows = {170, 180},
       .wallIsPairColour = false,
       .points = 240},
      {.name = "a pair in a row that is not full",
       .pairCells = {{80, 170}, {90, 170}},
       .fullRows = {180},
       .wallIsPairColour = false,
       .points = 50},
      {.name = "the last column against a wall of another colour",
       .pairCells = {{160, 180}},
       .fullRows = {180},
       .wallIsPairColour = false,
       .points = 50},
      {.name = "the last column against a wall of the pair colour",
       .pairCells = {{160, 180}},
       .fullRows = {180},
       .wallIsPairColour = true,
       .points = 100},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    fillPlace(machine.screen, place::kWell, 0);
    // The last column's right neighbour is the wall at x 170, so this colour decides the last two
    // cases. It is repainted each time because clearing the well leaves the wall alone.
    machine.screen.fillBox(170, 0, 179, 199, c.wallIsPairColour ? colour::kPair : kFloorColour);
    state.score = 0;
    state.meterY = place::kMeterBottomY;
    // Row 170 starts with its first column open and so is not full; the next step closes it only
    // when a case lists 170. Pair cells are painted last, or fillRow would cover them.
    fillRow(170, shapeColour(3), {50});
    for (int y : c.fullRows) fillRow(y, shapeColour(3));
    for (const auto& [x, y] : c.pairCells) putBlock(x, y, colour::kPair);
    resolveLanding(game);
    EXPECT_EQ(state.score, c.points);
  }
}

TEST_F(ResolveLandingTest, ThePairEffectOutlinesTheRightmostPairOfTheRow) {
  fillRow(180, shapeColour(3));
  for (int x : {60, 70, 80}) putBlock(x, 180, colour::kPair);
  FrameRecorder recorder(machine);
  resolveLanding(game);
  // The last frame before the row flashes holds the three outlines over x 70 to 89.
  const Frame* outlined = nullptr;
  // Each match replaces the one before, leaving the latest. The pointer refers to a frame owned by
  // the recorder, so the recorder must stay alive through the checks.
  for (const Frame& f : recorder.frames())
    if (frameAt(f, 100, 185) == shapeColour(3) && frameAt(f, 70, 184) == colour::kPairOutline)
      outlined = &f;
  ASSERT_NE(outlined, nullptr);
  // The outlines keep their full width and close in from above and below: upper edges at y 180,
  // 182 and 184, lower edges at y 189, 187 and 185.
  for (int k : {0, 2, 4}) {
    EXPECT_EQ(frameAt(*outlined, 70, 180 + k), colour::kPairOutline);
    EXPECT_EQ(frameAt(*outlined, 89, 189 - k), colour::kPairOutline);
    EXPECT_EQ(frameAt(*outlined, 80, 180 + k), colour::kPairOutline)
        << "across the top of both cells";
  }
  EXPECT_EQ(frameAt(*outlined, 69, 184), colour::kPair)
      << "nothing over the left cell of the three";
  EXPECT_EQ(frameAt(*outlined, 75, 181), colour::kPair)
      << "the gaps between outlines keep the cell";
}

TEST_F(ResolveLandingTest, TheSoundSettingChangesNoEffectsTiming) {
  std::int64_t lengths[2] = {0, 0};
  for (const int sound : {1, 0}) {
    // Each run has its own machine and a copy of the same state, so neither the clock, the speaker
    // nor the cleared row carries over.
    TestMachine run;
    run.game.sprites = game.sprites;
    run.game.state = state;
    run.game.state.soundOn = sound;
    run.screen.fillBox(50, 180, 169, 189, shapeColour(3));
    // The cells at x 80 and 90 form a pair, so the measured time includes the pair effect as well
    // as the flash.
    run.screen.fillBox(80, 180, 99, 189, colour::kPair);
    const HeardRun heard = runHearing(run, [&run] { resolveLanding(run.game); });
    lengths[sound] = heard.micros;
    EXPECT_EQ(heard.heard, sound == 1);
  }
  EXPECT_EQ(lengths[0], lengths[1]);
}

}  // namespace
