// What a player hears and waits for in each effect of play: the tunes it queues, in order, and
// how long it holds the game, with the sound on and off.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "play/game_over.h"
#include "play/level_meter.h"
#include "play/play_loop.h"
#include "play/resolve_landing.h"
#include "play/settle_shape.h"
#include "play/toggles.h"
#include "play_fixture.h"
#include "support/screen_probe.h"

namespace {

// The clock's tick: 65536 periods of the PC timer's 1193182 Hz, about 1/18.2 s.
constexpr std::int64_t kTimerHz = 1193182;
constexpr std::int64_t kTimerDivisor = 65536;
constexpr std::int64_t kTickMicros = kTimerDivisor * 1000000 / kTimerHz;  // 54925

std::int64_t tickAt(const HeadlessDevice& device) {
  return (device.startOfDayMicros() + device.now()) * kTimerHz / (kTimerDivisor * 1000000);
}

const std::string kLanding = "o0co5co1c";
const std::string kBlast = "o4cccegggeaaa";
const std::string kPair = "o5cdefgab";
const std::string kRow = "o5eco4eco3eco2eco1eco0ec";
const std::string kFourRows = "o4t240l40ccco3dddo2eeeo4gggo5ffft255l63";
const std::string kWipe = "t205l43o2gap63ep63ft255l63";

std::vector<std::string> levelUpScale() {
  std::vector<std::string> tunes;
  for (const char octave : std::string("66554433221100"))
    tunes.push_back(std::string("o") + octave + "cegb");
  return tunes;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The cell images of the game's own block picture.
BlockSprites realSprites() {
  TempDir dir;
  std::filesystem::copy_file(sourceDir() / "data" / "BLOCKS.PIC", dir.path() / "BLOCKS.PIC");
  ScopedEnvironment cwd(dir.path());
  TestMachine m;
  captureBlockSprites(m.screen, "BLOCKS.PIC", m.game.sprites);
  return m.game.sprites;
}

struct EffectRun {
  std::vector<std::string> tunes;  // every string played during the effect
  std::int64_t ticks = 0;          // clock ticks from its start to its end
  std::int64_t micros = 0;
  GameState after;
  Frame frame{};
};

class EffectsTest : public PlayTest {
 protected:
  EffectsTest() { game.font.glyphs.fill("d7"); }

  // Runs `effect` on a fresh machine holding this one's screen, state and tables, with the sound
  // as given, starting `phaseMicros` into the run.
  EffectRun run(int sound, const std::function<void(Game&)>& effect,
                std::int64_t phaseMicros = 0) const {
    TestMachine m;
    m.game.sprites = game.sprites;
    m.game.font = game.font;
    m.game.state = state;
    m.game.state.soundOn = sound;
    ScreenProbe::frame(m.screen) = machine.screen.frame();
    m.screen.playTune("MBt255l63");  // as at every shape start
    m.screen.sleepUntilFine(m.device.now() + phaseMicros);
    EffectRun result;
    ScreenProbe::music(m.screen).setLog(&result.tunes);
    const std::int64_t startMicros = m.device.now();
    const std::int64_t startTick = tickAt(m.device);
    effect(m.game);
    result.micros = m.device.now() - startMicros;
    result.ticks = tickAt(m.device) - startTick;
    ScreenProbe::music(m.screen).setLog(nullptr);
    result.after = m.game.state;
    result.frame = m.screen.frame();
    return result;
  }

  // Full rows at the bottom of the well but for column 100, into which the long shape stands
  // upright, so that settling it clears them; the top `pairRows` of them (the first found) hold a
  // pair of pair cells, and the meter may stand so that the last row fills it.
  void landingOnRows(int rows, int pairRows, bool levelUp) {
    for (int r = 0; r < rows; ++r) {
      const int y = 180 - 10 * r;
      fillRow(y, shapeColour(3), {100});
      if (r >= rows - pairRows) {
        putBlock(60, y, colour::kPair);
        putBlock(70, y, colour::kPair);
      }
    }
    state.meterY = levelUp ? place::kMeterFullY + 10 * rows : place::kMeterBottomY;
    state.rowsTotal = levelUp ? 14 - rows : 0;
    placeShape(7, 100, 150, 2);
  }
};

struct LandingCase {
  int rows, pairRows;
  bool levelUp;
};

std::string describe(const LandingCase& c) {
  return std::to_string(c.rows) + (c.rows == 1 ? " row" : " rows") +
         (c.pairRows == 0        ? ""
          : c.pairRows == c.rows ? ", a pair in each"
                                 : ", a pair in the first") +
         (c.levelUp ? ", then a level-up" : "");
}

TEST_F(EffectsTest, LandingsTakeAsLongWithTheSoundOnAsOff) {
  std::vector<LandingCase> cases;
  for (const int rows : {1, 2, 3, 4})
    for (const int pairRows : rows == 1 ? std::vector<int>{0, 1} : std::vector<int>{0, 1, rows})
      for (const bool levelUp : {false, true}) cases.push_back({rows, pairRows, levelUp});
  for (const LandingCase& c : cases) {
    SCOPED_TRACE(describe(c));
    fillPlace(machine.screen, place::kWell, 0);
    landingOnRows(c.rows, c.pairRows, c.levelUp);
    std::int64_t worst = 0;
    // Where the landing falls within a clock tick decides how its pauses end.
    for (std::int64_t phase = 0; phase < kTickMicros; phase += kTickMicros / 8) {
      const auto settle = [](Game& g) { settleShape(g); };
      const EffectRun on = run(1, settle, phase);
      const EffectRun off = run(0, settle, phase);
      ASSERT_EQ(on.after.rowsTotal, c.levelUp ? 14 : c.rows);
      ASSERT_EQ(on.after.level, c.levelUp ? 2 : 1);
      ASSERT_EQ(on.after.score, off.after.score);
      worst = std::max(worst, on.micros - off.micros);
      if (c.rows < 4) {
        EXPECT_EQ(on.micros, off.micros) << "phase " << phase;
      }
    }
    std::printf("%-44s sound on waits %6.1f ms longer\n", describe(c).c_str(),
                static_cast<double>(worst) / 1000.0);
    // Only the four-row tune may find the queue full, and then not for long.
    EXPECT_LE(worst, 60000);
  }
}

// A device that notes the most entries its tone queue held.
class QueuePeakDevice : public HeadlessDevice {
 public:
  QueuePeakDevice() : HeadlessDevice(TestMachine::options()) {}
  void tonesQueued() override { peak = std::max(peak, tones().size()); }
  std::size_t peak = 0;
};

// Four rows and the level-up they bring pile up the most notes of any landing: 47 at the worst
// place within a clock tick, all of which the queue takes at once.
TEST_F(EffectsTest, FourRowsAndALevelUpPileUpFortySevenNotes) {
  landingOnRows(4, 0, true);
  std::size_t worst = 0;
  for (std::int64_t phase = 0; phase < kTickMicros; phase += kTickMicros / 8) {
    QueuePeakDevice device;
    ScreenServices screen(device);
    screen.setGraphicsMode();
    Game g(screen);
    g.sprites = game.sprites;
    g.font = game.font;
    g.state = state;
    g.state.soundOn = 1;
    ScreenProbe::frame(screen) = machine.screen.frame();
    screen.playTune("MBt255l63");
    screen.sleepUntilFine(device.now() + phase);
    settleShape(g);
    ASSERT_EQ(g.state.level, 2);
    worst = std::max(worst, device.peak);
  }
  EXPECT_EQ(worst, 47u);
}

struct EffectCase {
  const char* name;
  bool realArt;                       // the game's own cell images instead of solid squares
  std::function<void()> scene;        // drawn on the fixture
  std::function<void(Game&)> effect;  // run with the sound on and off
  std::vector<std::string> tunes;     // queued with the sound on, in order
  std::int64_t ticks;                 // its length, the same with the sound off
  int score;                          // points after it
};

TEST_F(EffectsTest, EachEffectQueuesItsTunesInOrderAndLastsItsTicks) {
  const BlockSprites fixtureArt = game.sprites;
  const BlockSprites art = realSprites();
  const auto settle = [](Game& g) { settleShape(g); };
  const auto putCell = [this](int x, int y, const Image& image) {
    machine.screen.putImage(x, y, image);
  };
  // Full rows of cells of shape 3 but for column 100, where the long shape stands upright.
  const auto rowsForTheLongShape = [&](int rows) {
    for (int r = 0; r < rows; ++r)
      for (int x = 50; x <= 160; x += 10)
        if (x != 100) putCell(x, 180 - 10 * r, game.sprites.shapeImage[2]);
    placeShape(7, 100, 150, 2);
  };
  const std::vector<EffectCase> cases = {
      {.name = "a landing on the floor",
       .realArt = false,
       .scene = [&] { placeShape(2, 100, 170, 1); },
       .effect = settle,
       .tunes = {kLanding},
       .ticks = 0,
       .score = 0},
      {.name = "a bomb landing on a cell: the column blast",
       .realArt = true,
       .scene =
           [&] {
             putCell(100, 180, game.sprites.shapeImage[4]);
             putCell(110, 180, game.sprites.shapeImage[4]);
             state.specialKind = 2;
             state.specialCell = 4;  // the lowest cell of the long shape upright
             placeShape(7, 100, 140, 2);
           },
       .effect = settle,
       .tunes = {kLanding, kBlast},
       .ticks = 3,
       .score = 10},
      {.name = "one row",
       .realArt = false,
       .scene = [&] { rowsForTheLongShape(1); },
       .effect = settle,
       .tunes = {kLanding, kRow},
       .ticks = 2,
       .score = 50},
      {.name = "one row holding a pair of gems",
       .realArt = true,
       .scene =
           [&] {
             rowsForTheLongShape(1);
             putCell(60, 180, game.sprites.specialImage[0]);
             putCell(70, 180, game.sprites.specialImage[0]);
           },
       .effect = settle,
       .tunes = {kLanding, kPair, kRow},
       .ticks = 5,
       .score = 100},
      {.name = "two rows, the lower holding a pair",
       .realArt = true,
       .scene =
           [&] {
             rowsForTheLongShape(2);
             putCell(140, 180, game.sprites.specialImage[0]);
             putCell(150, 180, game.sprites.specialImage[0]);
           },
       .effect = settle,
       .tunes = {kLanding, kRow, kPair, kRow},
       .ticks = 7,
       .score = 160},
      {.name = "four rows",
       .realArt = false,
       .scene = [&] { rowsForTheLongShape(4); },
       .effect = settle,
       .tunes = {kLanding, kRow, kRow, kRow, kRow, kFourRows},
       .ticks = 8,
       .score = 210},
      {.name = "one row that fills the meter: the level-up",
       .realArt = false,
       .scene =
           [&] {
             rowsForTheLongShape(1);
             state.meterY = 50;
             state.rowsTotal = 13;
           },
       .effect = settle,
       .tunes = std::vector<std::string>{kLanding, kRow} + levelUpScale(),
       .ticks = 18,
       .score = 50},
      {.name = "the game-over wipe",
       .realArt = false,
       .scene = [] {},
       .effect = [](Game& g) { gameOverWipe(g); },
       .tunes = std::vector<std::string>(6, kWipe),
       .ticks = 18,
       .score = 0},
      {.name = "the sound key",
       .realArt = false,
       .scene = [] {},
       .effect = [](Game& g) { toggleSound(g); },
       .tunes = {},
       .ticks = 1,
       .score = 0},
      {.name = "the preview key",
       .realArt = false,
       .scene = [] {},
       .effect = [](Game& g) { togglePreview(g); },
       .tunes = {},
       .ticks = 1,
       .score = 0},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.name);
    fillPlace(machine.screen, place::kWell, 0);
    game.sprites = c.realArt ? art : fixtureArt;
    state = GameState{};
    state.level = 1;
    state.soundOn = 1;
    state.previewOn = 1;
    state.specialKindLimit = 2;
    state.meterY = place::kMeterBottomY;
    c.scene();
    const EffectRun on = run(1, c.effect);
    const EffectRun off = run(0, c.effect);
    EXPECT_EQ(on.tunes, c.tunes);
    EXPECT_EQ(off.tunes, std::vector<std::string>{});
    EXPECT_EQ(on.ticks, c.ticks);
    EXPECT_EQ(off.ticks, c.ticks);
    EXPECT_EQ(on.micros, off.micros);
    EXPECT_EQ(on.frame, off.frame);
    EXPECT_EQ(on.after.score, c.score);
    EXPECT_EQ(off.after.score, c.score);
  }
}

}  // namespace
