/*
 * Checks how cleared rows move the level meter, when a full meter raises the level, and how it
 * empties. The tests set rowsCleared, rowsTotal and meterY, call advanceMeter once, then read the
 * state and the pixels. These fields have to agree with each other: the meter has room for 14
 * steps of ten pixels, from y 180 up to y 50, and meterY is where the next step goes.
 */
#include "play/level_meter.h"

#include "play_fixture.h"
#include "support/screen_probe.h"

namespace {

class LevelMeterTest : public PlayTest {
 protected:
  LevelMeterTest() { game.font.glyphs.fill("d7"); }  // every digit a stroke down its left edge

  // Draws the steps a meter holds after `steps` rows.
  void meterWith(int steps) {
    for (int i = 0; i < steps; ++i)
      machine.screen.putImage(place::kMeterX, place::kMeterBottomY - 10 * i,
                              game.sprites.meterImage);
    // meterY names the next free step: 13 steps give 180 - 130 = 50, the last place before the
    // meter is full.
    state.meterY = place::kMeterBottomY - 10 * steps;
  }
  // A step is 400 pixels, ten rows of 40, so a single pixel of another colour makes both this and
  // stepEmpty false.
  bool stepDrawn(int y) const { return stepCount(y, kMeterColour) == 400; }
  bool stepEmpty(int y) const { return stepCount(y, kPanelColour) == 400; }
  int stepCount(int y, int colour) const {
    return countColour(place::kMeterX, y, place::kMeterStepRight, y + 9, colour);
  }
};

TEST_F(LevelMeterTest, NoRowsDrawNothing) {
  const Frame before = machine.screen.frame();
  state.rowsCleared = 0;
  advanceMeter(game);
  EXPECT_EQ(machine.screen.frame(), before);
  EXPECT_EQ(state.meterY, place::kMeterBottomY);
  EXPECT_EQ(state.rowsTotal, 0);
}

TEST_F(LevelMeterTest, EachRowDrawsOneStepUpwards) {
  state.rowsCleared = 3;
  advanceMeter(game);
  for (int y : {180, 170, 160}) EXPECT_TRUE(stepDrawn(y)) << y;
  EXPECT_TRUE(stepEmpty(150));
  EXPECT_EQ(state.meterY, 150);
  EXPECT_EQ(state.rowsTotal, 3);
  EXPECT_EQ(state.rowsCleared, 0);
}

TEST_F(LevelMeterTest, FourRowsOnTwelveStepsFillEmptyAndRestartTheMeter) {
  meterWith(12);
  state.rowsTotal = 12;
  state.rowsCleared = 4;
  // Rows 13 and 14 fill the meter, which empties and raises the level; rows 15 and 16 then draw at
  // 180 and 170 and leave meterY at 160.
  advanceMeter(game);
  EXPECT_TRUE(stepDrawn(180));
  EXPECT_TRUE(stepDrawn(170));
  for (int y = 160; y >= 50; y -= 10) EXPECT_TRUE(stepEmpty(y)) << y;
  EXPECT_EQ(state.meterY, 160);
  EXPECT_EQ(state.rowsTotal, 16);
  EXPECT_EQ(state.level, 2);
}

TEST_F(LevelMeterTest, TheLevelRisesWhenTheRowsCallForIt) {
  struct Case {
    int level, rowsBefore, levelAfter;
  };
  // A game started at level 3 empties its meter at 14 and 28 rows and rises only at 42.
  const Case cases[] = {{.level = 1, .rowsBefore = 13, .levelAfter = 2},
                        {.level = 2, .rowsBefore = 27, .levelAfter = 3},
                        {.level = 3, .rowsBefore = 13, .levelAfter = 3},
                        {.level = 3, .rowsBefore = 27, .levelAfter = 3},
                        {.level = 3, .rowsBefore = 41, .levelAfter = 4},
                        {.level = 11, .rowsBefore = 153, .levelAfter = 12}};
  // The level rises when the total reaches 14 times the level: 13 + 1 = 14 lifts level 1, while
  // level 3 waits for 41 + 1 = 42. Each rowsBefore is one short of a multiple of 14, to match the
  // 13 steps drawn.
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " at " + std::to_string(c.rowsBefore));
    const place::Rect& box = place::kLevelBox;
    // Colour 7 marks the box, so pixels that were cleared, drawn on or left alone can be told
    // apart.
    machine.screen.fillBox(place::kNumberX, box.y1, box.x2, box.y2, 7);
    state.level = c.level;
    state.rowsTotal = c.rowsBefore;
    meterWith(13);
    state.rowsCleared = 1;
    advanceMeter(game);
    EXPECT_EQ(state.level, c.levelAfter);
    EXPECT_EQ(state.meterY, place::kMeterBottomY);
    for (int y = place::kMeterBottomY; y >= place::kMeterTopY; y -= 10)
      EXPECT_TRUE(stepEmpty(y)) << y;
    if (c.levelAfter != c.level) {
      // The level box is cleared and the new level drawn after one blank.
      const place::Rect& clear = place::kLevelUpClear;
      EXPECT_EQ(pixel(clear.x1, clear.y1), kPanelColour);
      EXPECT_EQ(pixel(box.x1, box.y1), colour::kLevelText);
      EXPECT_EQ(pixel(clear.x2 + 1, 120), 7) << "the clear ends at x 240";
      EXPECT_EQ(pixel(box.x1 + 8, box.y1), c.levelAfter >= 10 ? colour::kLevelText : kPanelColour);
    } else {
      EXPECT_EQ(pixel(box.x1, 120), 7) << "the level display stays";
    }
  }
}

TEST_F(LevelMeterTest, TheMeterEmptiesFromTheTopDuringTheFallingScale) {
  meterWith(13);
  state.rowsCleared = 1;
  state.rowsTotal = 13;
  FrameRecorder recorder(machine);
  const auto start = machine.device.now();
  advanceMeter(game);
  EXPECT_GE(machine.device.now() - start, 520000 - 60000);
  // Strips go one at a time, top first.
  std::vector<int> emptiedOrder;
  for (const Frame& f : recorder.frames()) {
    for (int y = place::kMeterTopY; y <= place::kMeterBottomY; y += 10) {
      const bool empty = frameAt(f, 10, y + 5) == kPanelColour;
      // A strip stays empty in later frames, so only its first sighting is recorded.
      if (empty && std::find(emptiedOrder.begin(), emptiedOrder.end(), y) == emptiedOrder.end())
        emptiedOrder.push_back(y);
    }
  }
  std::vector<int> expected;
  for (int y = place::kMeterTopY; y <= place::kMeterBottomY; y += 10) expected.push_back(y);
  EXPECT_EQ(emptiedOrder, expected);
  EXPECT_EQ(ScreenProbe::music(machine.screen).state().octave, 0) << "the scale ends in octave 0";
}

TEST_F(LevelMeterTest, TheScaleIsSilentWithTheSoundOffAndTakesAsLong) {
  std::int64_t lengths[2] = {0, 0};
  for (const int sound : {1, 0}) {
    TestMachine run;
    run.game.sprites = game.sprites;
    run.game.state = state;
    run.game.state.soundOn = sound;
    run.game.state.rowsTotal = 13;
    // No steps are drawn on this machine; meterY 50 together with 13 rows is enough to make the
    // next row fill the meter.
    run.game.state.meterY = 50;
    run.game.state.rowsCleared = 1;
    const HeardRun heard = runHearing(run, [&run] { advanceMeter(run.game); });
    lengths[sound] = heard.micros;
    EXPECT_EQ(heard.heard, sound == 1);
    EXPECT_EQ(run.game.state.level, 2);
  }
  EXPECT_EQ(lengths[0], lengths[1]);
}

}  // namespace
