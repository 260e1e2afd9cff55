/*
 * Drives runPass one pass at a time and checks the falling shape's moves, speed, landing, bonus,
 * timing and setting keys. A test places a shape, builds PassCounters with a countdown, may queue
 * a key or hold a modifier, then reads the result, the state and the pixels. The counters carry
 * the countdown from pass to pass, so a run of passes must share one object. Blanking the well on
 * the screen is what removes shapes and settled cells between cases.
 */
#include "play/pass.h"

#include "play/piece_tables.h"
#include "play_fixture.h"

namespace {

class PassTest : public PlayTest {
 protected:
  // A pass with the countdown far from a step, so only the key acts.
  PassResult passWithKey(const std::string& key) {
    if (!key.empty()) pushKey(key);
    // The landing test is due at a countdown of 2 and the fall step one pass later, so 5 keeps a
    // single pass free of both.
    PassCounters counters{5};
    return runPass(game, counters);
  }
};

// One key press against one arrangement of cells; an expectedX equal to x means the shape must end
// where it began.
struct SideCase {
  const char* name;
  int shape, rotation, x, y;
  std::string key;
  std::vector<std::pair<int, int>> blocks = {};  // settled cells, by top-left corner
  int expectedX;
};

TEST_F(PassTest, SideMovesReadTheProbesFromWhereTheShapeWasAndTakeBlockedMovesBack) {
  // K and M have the character codes 75 and 77, the PC scan codes of the Left and Right arrows, so
  // a plain capital and an arrow carry the same number; a small k is 107 and must do nothing.
  const std::string left = extended(scan::kLeft), right = extended(scan::kRight);
  // The square at (100, 55) covers rows 55 to 74, so cells at 50 to 59 and at 70 to 79 both
  // overlap it and both have to stop it. Its left probes at y + 9 and y + 19 give 64 and 74, which
  // meet only the lower cell, so finding the upper one takes a look at a higher point.
  const std::vector<SideCase> cases = {
      {.name = "left into the open",
       .shape = 2,
       .rotation = 1,
       .x = 100,
       .y = 50,
       .key = left,
       .expectedX = 90},
      {.name = "left onto a cell beside the lower row",
       .shape = 2,
       .rotation = 1,
       .x = 100,
       .y = 50,
       .key = left,
       .blocks = {{90, 60}},
       .expectedX = 100},
      {.name = "left onto a cell beside the upper row",
       .shape = 2,
       .rotation = 1,
       .x = 100,
       .y = 50,
       .key = left,
       .blocks = {{90, 50}},
       .expectedX = 100},
      {.name = "half a row low, a cell beside the top half",
       .shape = 2,
       .rotation = 1,
       .x = 100,
       .y = 55,
       .key = left,
       .blocks = {{90, 50}},
       .expectedX = 100},
      {.name = "half a row low, a cell beside the bottom half",
       .shape = 2,
       .rotation = 1,
       .x = 100,
       .y = 55,
       .key = left,
       .blocks = {{90, 70}},
       .expectedX = 100},
      {.name = "a cell two columns away does not block",
       .shape = 2,
       .rotation = 1,
       .x = 100,
       .y = 50,
       .key = left,
       .blocks = {{80, 50}},
       .expectedX = 90},
      {.name = "a cell beside the row above the shape does not block",
       .shape = 2,
       .rotation = 1,
       .x = 100,
       .y = 50,
       .key = left,
       .blocks = {{90, 40}},
       .expectedX = 90},
      {.name = "left at the wall stays, nothing taken back",
       .shape = 2,
       .rotation = 1,
       .x = 50,
       .y = 50,
       .key = left,
       .expectedX = 50},
      {.name = "a capital K moves left like the arrow",
       .shape = 2,
       .rotation = 1,
       .x = 100,
       .y = 50,
       .key = "K",
       .expectedX = 90},
      {.name = "right into the open",
       .shape = 2,
       .rotation = 1,
       .x = 100,
       .y = 50,
       .key = right,
       .expectedX = 110},
      {.name = "right onto a cell",
       .shape = 2,
       .rotation = 1,
       .x = 100,
       .y = 50,
       .key = right,
       .blocks = {{120, 60}},
       .expectedX = 100},
      {.name = "a capital M moves right",
       .shape = 2,
       .rotation = 1,
       .x = 100,
       .y = 50,
       .key = "M",
       .expectedX = 110},
      {.name = "the square at the right wall cannot move right",
       .shape = 2,
       .rotation = 1,
       .x = 150,
       .y = 50,
       .key = right,
       .expectedX = 150},
      {.name = "the long shape upright reaches the last column",
       .shape = 7,
       .rotation = 2,
       .x = 150,
       .y = 50,
       .key = right,
       .expectedX = 160},
      {.name = "the long shape upright at the last column stays",
       .shape = 7,
       .rotation = 2,
       .x = 160,
       .y = 50,
       .key = right,
       .expectedX = 160},
      {.name = "the long shape lying stops at 130",
       .shape = 7,
       .rotation = 1,
       .x = 130,
       .y = 50,
       .key = right,
       .expectedX = 130},
      {.name = "an S row offset: blocked at its upper row",
       .shape = 1,
       .rotation = 1,
       .x = 100,
       .y = 50,
       .key = left,
       .blocks = {{100, 50}},
       .expectedX = 100},
      {.name = "a small k is no move",
       .shape = 2,
       .rotation = 1,
       .x = 100,
       .y = 50,
       .key = "k",
       .expectedX = 100},
      {.name = "the Down arrow moves nothing",
       .shape = 2,
       .rotation = 1,
       .x = 100,
       .y = 50,
       .key = extended(scan::kDown),
       .expectedX = 100},
  };
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.name);
    fillPlace(machine.screen, place::kWell, 0);
    for (const auto& [bx, by] : c.blocks) putBlock(bx, by, shapeColour(3));
    placeShape(c.shape, c.x, c.y, c.rotation);
    EXPECT_EQ(passWithKey(c.key), PassResult::Falling);
    // The right limit depends on the width: x plus rightExtent may not pass 160, so the square
    // stops at 150, the lying long shape at 130 and the upright one at 160.
    EXPECT_EQ(state.pieceX, c.expectedX);
    EXPECT_EQ(state.pieceY, c.y);
    // prevX holds where the shape was last drawn, so it has to agree with pieceX even after a move
    // was taken back.
    EXPECT_EQ(state.prevX, c.expectedX);
    // The shape is drawn where it now is, and its old place is clear where it no longer lies.
    for (int n = 1; n <= 4; ++n) {
      const Offset cell = cellOffsets(c.shape, c.rotation, n);
      EXPECT_TRUE(cellIs(c.expectedX + cell.x, c.y + cell.y, shapeColour(c.shape))) << "cell " << n;
    }
    if (c.expectedX != c.x) {
      // A ten-pixel move frees one column: going left from 100 the square leaves x 110, its right
      // cell; going right it leaves x 100.
      const int vacated = c.expectedX < c.x ? c.x + rightExtent(c.shape, c.rotation) : c.x;
      EXPECT_EQ(pixel(vacated, c.y + 9), 0);
    }
  }
}

TEST_F(PassTest, OtherKeysMoveNothingAndEscEndsTheGameWithTheShapeDrawn) {
  placeShape(5, 100, 50, 1);
  EXPECT_EQ(passWithKey("x"), PassResult::Falling);
  EXPECT_EQ(state.pieceX, 100);
  EXPECT_EQ(state.rotation, 1);
  EXPECT_EQ(passWithKey("\x1b"), PassResult::Escaped);
  EXPECT_TRUE(cellIs(110, 50, shapeColour(5)));
  // An extended key whose scan code is 27 is not Esc.
  EXPECT_EQ(passWithKey(extended(keycode::kEsc)), PassResult::Falling);
}

// Passes until the shape first steps down; the countdown starts as at a shape start.
int passesToFirstStep(Game& game) {
  PassCounters counters{gravityPeriod(game)};
  const int startY = game.state.pieceY;
  for (int pass = 1; pass <= 50; ++pass) {
    runPass(game, counters);
    if (game.state.pieceY != startY) return pass;
  }
  // No step within 50 passes gives -1, which fails the caller's comparison instead of looping for
  // ever; the slowest pace tested is 11 passes.
  return -1;
}

TEST_F(PassTest, FallSpeedFollowsTheLevel) {
  struct Case {
    int level, passesPerStep;
  };
  // In these cases the pace is 12 less the level, but at least 1: level 5 gives 7, level 10 gives
  // 2, and 11 and 14 both give 1.
  for (const Case c :
       {Case{1, 11}, Case{2, 10}, Case{5, 7}, Case{10, 2}, Case{11, 1}, Case{14, 1}}) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    fillPlace(machine.screen, place::kWell, 0);
    state.level = c.level;
    placeShape(2, 100, 20, 1);
    EXPECT_EQ(passesToFirstStep(game), c.passesPerStep);
    EXPECT_EQ(state.pieceY, 25);
    EXPECT_EQ(state.dropBonus, 0.0f);
  }
}

TEST_F(PassTest, ARowTakesTwentyTwoPassesAtLevelOne) {
  placeShape(3, 100, 0, 1);
  PassCounters counters{gravityPeriod(game)};
  for (int pass = 1; pass <= 22; ++pass) runPass(game, counters);
  EXPECT_EQ(state.pieceY, 10);
  // Two steps of 11 passes make the row; pass 23 opens the next countdown, so the shape must not
  // move yet.
  runPass(game, counters);
  EXPECT_EQ(state.pieceY, 10);
}

TEST_F(PassTest, AHeldModifierDropsFivePixelsEveryPassAndGathersTheBonus) {
  const int modifiers[] = {1, 2, 4, 8};  // right Shift, left Shift, Ctrl, Alt
  for (const int bit : modifiers) {
    SCOPED_TRACE("modifier bit " + std::to_string(bit));
    placeShape(2, 100, 0, 1);
    state.dropBonus = 0.0f;
    machine.device.hold(bit);
    PassCounters counters{gravityPeriod(game)};
    for (int pass = 1; pass <= 5; ++pass) {
      EXPECT_EQ(runPass(game, counters), PassResult::Falling);
      EXPECT_EQ(state.pieceY, 5 * pass);
    }
    EXPECT_FLOAT_EQ(state.dropBonus, 1.0f);
    // The release must come before the pace is measured, or the held bit would still force a step
    // in every pass.
    machine.device.release(bit);
    EXPECT_EQ(passesToFirstStep(game), 11) << "released, the shape falls at its level's pace";
    fillPlace(machine.screen, place::kWell, 0);
  }
}

TEST_F(PassTest, TwentyFiveFastDropPassesCountFourNotFive) {
  placeShape(7, 100, 0, 1);
  machine.device.hold(2);
  PassCounters counters{gravityPeriod(game)};
  // Five passes gather 1.0, so 25 make 5 on paper, but the float sum ends below it and the cast
  // cuts it to 4.
  for (int pass = 1; pass <= 25; ++pass) ASSERT_EQ(runPass(game, counters), PassResult::Falling);
  EXPECT_EQ(state.pieceY, 125);
  EXPECT_EQ(static_cast<int>(state.dropBonus), 4);
}

TEST_F(PassTest, TheFirstLandingTestComesElevenPassesLessTheLevelAfterTheStart) {
  struct Case {
    int level, landingPass, x;
  };
  // From level 11 on the shape steps into the row beside the cells in its first pass, so the
  // left probes, read 5 pixels lower, find them and the move is taken back.
  for (const Case c :
       {Case{.level = 1, .landingPass = 10, .x = 90}, Case{.level = 4, .landingPass = 7, .x = 90},
        Case{.level = 9, .landingPass = 2, .x = 90}, Case{.level = 10, .landingPass = 1, .x = 90},
        Case{.level = 12, .landingPass = 1, .x = 100}}) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    fillPlace(machine.screen, place::kWell, 0);
    state.level = c.level;
    // The square at y 0 reaches down to row 19 and its down probes read row 20, so it has support
    // from the start; only the countdown delays the landing.
    fillRow(20, shapeColour(4));  // settled cells right under the new shape
    placeShape(2, 100, 0, 1);
    PassCounters counters{gravityPeriod(game)};
    int landedAt = -1;
    for (int pass = 1; pass <= 12 && landedAt < 0; ++pass) {
      if (pass == 1) pushKey(extended(scan::kLeft));  // it can still be moved before the test
      if (runPass(game, counters) == PassResult::Landed) landedAt = pass;
    }
    // The landing test comes one pass before the first step where there is room for it: pass 10 at
    // level 1, pass 7 at level 4. At levels 10 and 12 it is already due in pass 1.
    EXPECT_EQ(landedAt, c.landingPass);
    EXPECT_EQ(state.pieceX, c.x);
    // At level 12 the shape had stepped to 5 first, so 0 shows that the landing put it back on the
    // grid.
    EXPECT_EQ(state.pieceY, 0);
  }
}

TEST_F(PassTest, ALandingHalfARowLowGoesBackUpOntoTheGrid) {
  putBlock(100, 180, shapeColour(3));
  placeShape(2, 100, 165, 1);  // its lower cells cover the top half of the settled cell
  PassCounters counters{2};    // the landing test is due in this pass
  // The down probes read y 165 + 20 = 185, inside the cell spanning 180 to 189. Going up 5 to 160
  // puts the shape's bottom row at 179, directly above that cell.
  EXPECT_EQ(runPass(game, counters), PassResult::Landed);
  EXPECT_EQ(state.pieceY, 160);
  EXPECT_EQ(state.prevY, 165) << "last drawn half a row low";
}

TEST_F(PassTest, ALandingTestFindsNoSupportInTheOpen) {
  placeShape(6, 100, 50, 1);
  PassCounters counters{2};
  EXPECT_EQ(runPass(game, counters), PassResult::Falling);
  EXPECT_EQ(state.pieceY, 50);
}

TEST_F(PassTest, APassLastsAFrameAndTwoMillisecondsPerDelayUnit) {
  for (const int delay : {0, 1, 7, 50}) {
    SCOPED_TRACE("delay " + std::to_string(delay));
    state.dropDelay = delay;
    placeShape(2, 100, 50, 1);
    const auto before = machine.device.now();
    PassCounters counters{5};
    runPass(game, counters);
    const auto length = machine.device.now() - before;
    EXPECT_GE(length, kPassMicros + kDelayUnitMicros * delay);
    EXPECT_LT(length, kPassMicros + kDelayUnitMicros * delay + 1000);
  }
}

TEST_F(PassTest, TheToggleKeysFlipTheirSettingAndFlashTheBackground) {
  placeShape(2, 100, 50, 1);
  struct Case {
    std::string key;
    int GameState::*setting;
  };
  // The characters ; and < have the codes 59 and 60, the PC scan codes of F1 and F2. Each setting
  // is toggled twice and so ends as it began; 1 - before relies on the values being 0 or 1.
  for (const Case& c :
       {Case{";", &GameState::soundOn}, Case{extended(scan::kF1), &GameState::soundOn},
        Case{"<", &GameState::previewOn}, Case{extended(scan::kF2), &GameState::previewOn}}) {
    const int before = state.*c.setting;
    EXPECT_EQ(passWithKey(c.key), PassResult::Falling);
    EXPECT_EQ(state.*c.setting, 1 - before);
    EXPECT_EQ(state.pieceX, 100);
    const Rgb6 black{0, 0, 0};
    // Entry 0 has to be black again once the pass returns, or the flash would stay on the screen.
    EXPECT_EQ(machine.screen.palette()[0], black);
  }
}

}  // namespace
