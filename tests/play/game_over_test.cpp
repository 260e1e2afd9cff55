/*
 * Checks the closing wipe of the well and the score box by the pixels they leave on a test
 * machine's screen. The wipe is judged frame by frame against a copy of the screen taken before it
 * ran, then run with the sound on and off to compare the lengths. The score box is drawn over a
 * marker colour, so untouched pixels can be told from cleared ones.
 */
#include "play/game_over.h"

#include "panel/play_screen.h"
#include "play_fixture.h"

namespace {

class GameOverTest : public PlayTest {
 protected:
  GameOverTest() { game.font.glyphs.fill("d7"); }  // every digit a stroke down its left edge
};

TEST_F(GameOverTest, TheWipeClosesTheWellColumnPairByColumnPairFromTheWalls) {
  fillRow(180, shapeColour(3));
  fillRow(100, shapeColour(4), {60, 110});
  fillPlace(machine.screen, place::kPreviewBox, 7);  // the preview box, which stays
  const Frame before = machine.screen.frame();
  // The recorder has to exist before the wipe runs, since it gathers the frames the wipe shows.
  // Its first frame is skipped below, which leaves 6 steps of 3 flashes, 18 in all.
  FrameRecorder recorder(machine);
  EXPECT_EQ(gameOverWipe(game), ScreenId::ShowGameOver);

  // Each step shows its two columns yellow, red and black, the rest of the well as it was then.
  std::vector<Frame> frames(recorder.frames().begin() + 1, recorder.frames().end());
  ASSERT_EQ(frames.size(), 18u);
  const place::Rect& well = place::kWell;
  for (int step = 0; step < 6; ++step) {
    // The two ten-pixel bands move inwards together: at step 2 they start 20 pixels right of
    // well.x1 and 20 left of the last column, and what lies between them and the walls is already
    // black.
    const int leftX = well.x1 + 10 * step, rightX = place::kWellLastColumn - 10 * step;
    for (int flash = 0; flash < 3; ++flash) {
      const Frame& f = frames[static_cast<std::size_t>(3 * step + flash)];
      const int colour = std::vector<int>{colour::kWipeBright, colour::kWipeDark,
                                          0}[static_cast<std::size_t>(flash)];
      for (int x = well.x1; x <= well.x2; ++x) {
        const bool wiping = (x >= leftX && x <= leftX + 9) || (x >= rightX && x <= rightX + 9);
        const bool wiped = x < leftX || x > rightX + 9;
        for (int y : {well.y1, 100, 185, well.y2}) {
          const int expected = wiping ? colour : wiped ? 0 : frameAt(before, x, y);
          ASSERT_EQ(frameAt(f, x, y), expected)
              << "step " << step << " flash " << flash << " at " << x << "," << y;
        }
      }
    }
  }
  // Outside the well nothing changed.
  const Frame& after = machine.screen.frame();
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (x < well.x1 || x > well.x2 || y > well.y2) {
        ASSERT_EQ(frameAt(after, x, y), frameAt(before, x, y));
      }
    }
  }
  EXPECT_EQ(countColour(place::kWell, 0), 120 * 190);
}

TEST_F(GameOverTest, TheWipeIsSilentWithTheSoundOffAndTakesAsLong) {
  std::int64_t lengths[2] = {0, 0};
  for (const int sound : {1, 0}) {
    TestMachine run;
    run.game.state.soundOn = sound;
    const HeardRun heard = runHearing(run, [&run] { gameOverWipe(run.game); });
    // Indexed by the setting, so lengths[1] is the run with sound and lengths[0] the silent one.
    lengths[sound] = heard.micros;
    EXPECT_EQ(heard.heard, sound == 1);
  }
  EXPECT_EQ(lengths[0], lengths[1]);
}

TEST_F(GameOverTest, TheScoreBoxShowsTheScoreAfterOneBlank) {
  struct Case {
    int score;
    std::vector<int> digitXs;
  };
  for (const Case& c : {Case{0, {222}}, Case{50, {222, 230}}, Case{1250, {222, 230, 238, 246}}}) {
    SCOPED_TRACE("score " + std::to_string(c.score));
    machine.screen.fillBox(210, 100, 310, 120, 7);
    const place::Rect& box = place::kScoreBox;
    state.score = c.score;
    drawScoreBox(game);
    EXPECT_EQ(countColour(place::kNumberX, box.y1, box.x1 - 1, box.y2, colour::kScoreText), 0)
        << "the blank draws nothing";
    EXPECT_EQ(pixel(place::kNumberX, 110), 7) << "the box starts at x 222";
    for (int x : c.digitXs) EXPECT_EQ(pixel(x, box.y1), colour::kScoreText) << x;
    EXPECT_EQ(countColour(place::kScoreBox, colour::kScoreText),
              8 * static_cast<int>(c.digitXs.size()));
    // Background and digits together must fill all 81 by 9 pixels, 729; for 1250 that is 4 digits
    // of 8 pixels, 32, and 697 of the panel colour.
    EXPECT_EQ(countColour(place::kScoreBox, kPanelColour) +
                  countColour(place::kScoreBox, colour::kScoreText),
              81 * 9);
    EXPECT_EQ(pixel(303, 110), 7);
  }
}

}  // namespace
