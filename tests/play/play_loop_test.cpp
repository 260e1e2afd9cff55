#include "play/play_loop.h"

#include "play/pass.h"
#include "play_fixture.h"
#include "support/screen_probe.h"

namespace {

class PlayLoopTest : public PlayTest {
 protected:
  PlayLoopTest() {
    game.font.glyphs.fill("d7");
    machine.screen.playTune("mbt255l63");
    state.nextPiece = 3;
  }
  // The next shape start brings in this shape, without a special cell.
  void nextShapeIs(int shape) {
    state.pieceType = shape;
    state.specialKind = state.specialCell = 0;
    state.pieceX = state.prevX = place::kSpawnX;
    state.pieceY = state.prevY = place::kSpawnY;
    state.rotation = state.prevRotation = 1;
  }
};

TEST_F(PlayLoopTest, AGameStartsWithTheFirstShapeAtTheSpawnPointAndNoPoints) {
  TestMachine twin;
  machine.screen.seedRandom(-99.0f);
  twin.screen.seedRandom(-99.0f);
  state.dropBonus = 3.4f;  // left over from a game ended with a modifier held
  state.nextSpecialKind = 1;
  state.nextSpecialCell = 2;
  const Frame before = machine.screen.frame();
  EXPECT_EQ(playGame(game), ScreenId::ShapeStart);
  const int first = static_cast<int>(twin.screen.randomUnit() * 7.0f) + 1;
  const int second = static_cast<int>(twin.screen.randomUnit() * 7.0f) + 1;
  EXPECT_EQ(state.pieceType, first);
  EXPECT_EQ(state.nextPiece, second);
  EXPECT_EQ(state.specialKind, 1) << "the special cell rolled at the end of the last game";
  EXPECT_EQ(state.specialCell, 2);
  EXPECT_EQ(state.score, 0);
  EXPECT_EQ(state.dropBonus, 0.0f);
  EXPECT_EQ(state.pieceX, place::kSpawnX);
  EXPECT_EQ(state.pieceY, place::kSpawnY);
  EXPECT_EQ(state.rotation, 1);
  EXPECT_EQ(machine.screen.frame(), before);
}

TEST_F(PlayLoopTest, AShapeStartShowsThePreviewAndScoreThenTheShapeFallsUntilItSettles) {
  state.level = 10;
  state.score = 50;
  state.nextPiece = 7;
  nextShapeIs(2);
  machine.device.hold(2);  // held across the shape start: counts as released
  const auto start = machine.device.now();
  EXPECT_EQ(shapeStart(game), ScreenId::ShapeStart);
  const auto length = machine.device.now() - start;
  EXPECT_TRUE(cellIs(100, 170, shapeColour(2)) && cellIs(110, 180, shapeColour(2)));
  EXPECT_EQ(pixel(100, place::kFloorTop), colour::kFloorLine) << "settled on the floor";
  EXPECT_EQ(state.dropBonus, 0.0f);
  // At level 10 a step every 2 passes: 34 steps to the floor, tested in the pass before each.
  EXPECT_GE(length, 67 * kPassMicros);
  EXPECT_LT(length, 69 * kPassMicros);
  const place::Rect& box = place::kScoreBox;
  EXPECT_EQ(pixel(box.x1, box.y1), colour::kScoreText) << "the score drawn";
  EXPECT_EQ(pixel(box.x1 + 8, box.y1), colour::kScoreText);
  EXPECT_EQ(state.pieceType, 7) << "the next shape is in";
  machine.device.release(2);
}

TEST_F(PlayLoopTest, APressedModifierDropsAndScoresTheBonus) {
  state.level = 1;
  nextShapeIs(2);
  machine.device.setWakeup(machine.device.now() + 1, [this] { machine.device.hold(8); });
  EXPECT_EQ(shapeStart(game), ScreenId::ShapeStart);
  machine.device.release(8);
  // 34 fast-drop passes gather 6.8: 6 points at level 1.
  EXPECT_EQ(state.score, 6);
}

TEST_F(PlayLoopTest, TheLandingPassCountsItsFastDropStep) {
  // The square takes its first step at its own pace (pass 11, to y 5); Alt is held from pass 12,
  // and five fast passes later (the fifth the landing pass, at y 30) it rests on two cells at
  // y 50. Five steps of 0.2 make 1 point; four would make 0.8, nothing.
  state.level = 1;
  putBlock(100, 50, shapeColour(3));
  putBlock(110, 50, shapeColour(3));
  nextShapeIs(2);
  machine.device.setWakeup(machine.device.now() + 10 * kPassMicros + kPassMicros / 2,
                           [this] { machine.device.hold(8); });
  EXPECT_EQ(shapeStart(game), ScreenId::ShapeStart);
  machine.device.release(8);
  EXPECT_TRUE(cellIs(100, 30, shapeColour(2)) && cellIs(110, 40, shapeColour(2)));
  EXPECT_EQ(state.score, 1);
}

TEST_F(PlayLoopTest, EscEndsTheGameWithTheShapeWhereItWasDrawn) {
  nextShapeIs(3);
  pushKey(std::string(1, keycode::kEsc));
  EXPECT_EQ(shapeStart(game), ScreenId::GameOverWipe);
  EXPECT_TRUE(cellIs(100, 0, shapeColour(3)) && cellIs(120, 10, shapeColour(3)));
}

// With the sound off no tune starts, but the shape start still puts back the background mode,
// the tempo and the length, so the tunes are right when the sound comes back on.
TEST_F(PlayLoopTest, WithTheSoundOffAShapeStartStillSetsThePlayersState) {
  state.soundOn = 0;
  machine.screen.playTune("MFt240l40");  // as a tune cut short might leave it
  std::vector<std::string> played;
  ScreenProbe::music(machine.screen).setLog(&played);
  nextShapeIs(3);
  pushKey(std::string(1, keycode::kEsc));
  EXPECT_EQ(shapeStart(game), ScreenId::GameOverWipe);
  ScreenProbe::music(machine.screen).setLog(nullptr);
  EXPECT_EQ(played, std::vector<std::string>{"MBt255l63"});
  EXPECT_TRUE(ScreenProbe::music(machine.screen).state().background);
  EXPECT_EQ(ScreenProbe::music(machine.screen).state().tempo, 255);
  EXPECT_EQ(ScreenProbe::music(machine.screen).state().length, 63);
}

TEST_F(PlayLoopTest, AShapeThatSettlesAtTheTopEndsTheGame) {
  fillRow(20, shapeColour(3), {50});
  nextShapeIs(2);
  EXPECT_EQ(shapeStart(game), ScreenId::GameOverWipe);
  EXPECT_TRUE(cellIs(100, 0, shapeColour(2)) && cellIs(110, 10, shapeColour(2)));
}

TEST_F(PlayLoopTest, WithThePreviewOffTheScoreIsNotRefreshed) {
  state.previewOn = 0;
  state.level = 12;
  state.score = 50;
  fillPlace(machine.screen, place::kPreviewBox, 7);
  nextShapeIs(2);
  shapeStart(game);
  EXPECT_EQ(countColour(place::kScoreBox, colour::kScoreText), 0);
  EXPECT_EQ(countColour(place::kPreviewBox, 7), 41 * 21);
}

TEST_F(PlayLoopTest, TheNextShapeStartsFallingWithoutAPause) {
  state.level = 12;  // a step and a landing test in every pass
  nextShapeIs(2);
  shapeStart(game);
  nextShapeIs(2);
  const auto start = machine.device.now();
  EXPECT_EQ(shapeStart(game), ScreenId::ShapeStart);
  // 30 passes to rest on the first square; the landing pass ends at once.
  EXPECT_LT(machine.device.now() - start, 30 * kPassMicros);
  EXPECT_GE(machine.device.now() - start, 29 * kPassMicros);
}

}  // namespace
