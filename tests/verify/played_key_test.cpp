// A run's key: one play recorded again as another machine or another day would record it is one
// game; a play with one shape landing elsewhere is another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/game.h"
#include "headless/headless_device.h"
#include "present/places.h"
#include "shell/program.h"
#include "support/tape_fixtures.h"
#include "support/test_support.h"
#include "tapes/recording_device.h"
#include "tapes/replay_device.h"
#include "tapes/tape_format.h"
#include "tapes/tape_writer.h"
#include "verify/played_key.h"
#include "verify/tape_digest.h"
#include "verify/tape_verdict.h"

namespace {

// The one run the replay of `bytes` reaches.
verify::Run onlyRun(const std::string& bytes) {
  const verify::Verdict verdict = verify::verifyTape(bytes, committedData());
  EXPECT_TRUE(verdict.accepted) << verdict.message;
  EXPECT_EQ(verdict.runs.size(), 1u);
  return verdict.runs.empty() ? verify::Run{} : verdict.runs[0];
}

std::string withStartShifted(const std::string& bytes, std::int64_t micros) {
  return editedTape(bytes, [micros](tapes::Tape& t) { t.header.startOfDayMicros += micros; });
}

// A replay whose clock reads up to 7 µs late each time, never going back: what a busier machine
// gives the same play. The deadlines the game asks for after a late reading are later too, and
// the replay takes each reading from the deadline the game asked for.
class LateClockReplay : public tapes::ReplayDevice {
 public:
  LateClockReplay(const tapes::Tape& tape, Device& shell)
      : tapes::ReplayDevice(tape, shell, {.digestFrames = false}) {}

  std::int64_t fineMicros() override {
    const auto late = static_cast<std::int64_t>(random_() % 8);
    last_ = std::max(last_, tapes::ReplayDevice::fineMicros() + late);
    return last_;
  }

 private:
  std::minstd_rand random_{7};
  std::int64_t last_ = std::numeric_limits<std::int64_t>::min();
};

// `bytes` recorded again as the game played it on a LateClockReplay of itself: the same answers
// to the game but the clock's.
std::string withLateClock(const std::string& bytes) {
  const tapes::Tape recorded = tapes::parseTape(bytes);
  TempDir folder;
  HeadlessDevice::Options shellOptions;
  shellOptions.files = committedData();
  HeadlessDevice shell(shellOptions);
  LateClockReplay late(recorded, shell);
  {
    tapes::TapeWriter writer(folder.path() / "late.mdr",
                             tapes::RecordingDevice::headerFor(late, recorded.header.seed));
    tapes::RecordingDevice recorder(late, writer);
    auto screen = std::make_unique<ScreenServices>(recorder, recorded.header.seed);
    auto game = std::make_unique<Game>(*screen);
    const tapes::ReplayEnd end =
        tapes::replayProgram(recorded, late, [&] { return runScreens(*game); });
    EXPECT_EQ(end.failure, "") << "the late clock changed the play";
    // Ended as the recording was: a tape stopped from outside ends the replay where it stops.
    writer.finish({recorded.end->how, recorded.end->status});
  }
  return readFileBytes(folder.path() / "late.mdr");
}

const std::string kEntryEnd = "key Enter\nwait 1\nkey Space\nwait 1\n";

// The midnight game with the moves of the last shape to land (the one before the shape at whose
// fall the game is left) changed from `moves` to `instead`.
std::string midnightWithLastLanding(const std::string& moves, const std::string& instead) {
  std::string script = midnightUpToTheEntry("type night\n" + kEntryEnd);
  const std::size_t last = script.rfind(moves);
  EXPECT_NE(last, std::string::npos);
  if (last != std::string::npos) script.replace(last, moves.size(), instead);
  return recordedTape(script, kMidnightOptions, midnightScores());
}

const std::string kLastMoves = "key Right\nkey Right\nwait 0.4\nkey Left\nwait 0.3\nkey Up\n";

struct SamePlay {
  std::string what;
  std::string golden;  // the golden tape it is the play of
  std::string bytes;
};

TEST(RunKey, OnePlayRecordedAgainIsOneGame) {
  const std::string game = goldenTape("game207");
  const std::vector<SamePlay> cases = {
      {"its start a microsecond later", "game207", withStartShifted(game, 1)},
      {"its start ten minutes earlier", "game207", withStartShifted(game, -600LL * 1000000)},
      {"its clock read late", "game207", withLateClock(game)},
      {"the bot's clock read late", "bot-seed1", withLateClock(goldenTape("bot-seed1"))},
      {"another name typed", "midnight",
       recordedTape(midnightUpToTheEntry("type dawn\n" + kEntryEnd), kMidnightOptions,
                    midnightScores())},
      // The long shape turned twice more lies as it did: the player pressed another key, but
      // every shape came to rest where it did.
      {"the same landing by other keys", "midnight",
       midnightWithLastLanding(kLastMoves, kLastMoves + "key Up\nkey Up\n")},
  };
  for (const SamePlay& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string golden = goldenTape(c.golden);
    ASSERT_NE(verify::tapeDigest(c.bytes), verify::tapeDigest(golden));
    const verify::Run first = onlyRun(golden);
    const verify::Run again = onlyRun(c.bytes);
    EXPECT_EQ(again.score, first.score);
    EXPECT_EQ(again.rows, first.rows);
    EXPECT_EQ(again.key, first.key);
  }
}

TEST(RunKey, OneShapeLandingElsewhereIsAnotherGameUnderTheSameName) {
  const verify::Run golden = onlyRun(goldenTape("midnight"));
  const verify::Run moved = onlyRun(
      midnightWithLastLanding(kLastMoves, "key Right\nwait 0.4\nkey Left\nwait 0.3\nkey Up\n"));
  EXPECT_EQ(moved.name, golden.name);
  EXPECT_NE(moved.key, golden.key);
}

// The key of a game begun on `game` (seed 1) whose one shape ends there.
std::string oneShapeKey(const Game& game) {
  verify::PlayedKey played;
  played.gameBegins(1, game);
  played.shapeEnded(game);
  return played.key();
}

struct ShapeEnd {
  std::string what;
  std::function<void(Game&)> change;
  bool sameGame;
};

TEST(PlayedKey, AShapesEndIsTheWellTheShapeTheScoreAndTheDropNotThePanel) {
  const place::Rect& well = place::kWell;
  const std::vector<ShapeEnd> cases = {
      {"the preview shown", [](Game& g) { fillPlace(g.screen, place::kPreviewBox, 7); }, true},
      {"a cell beside the well", [&](Game& g) { g.screen.setPixel(well.x2 + 1, 100, 7); }, true},
      {"the well's top left pixel", [&](Game& g) { g.screen.setPixel(well.x1, well.y1, 7); },
       false},
      {"the well's bottom right pixel", [&](Game& g) { g.screen.setPixel(well.x2, well.y2, 7); },
       false},
      {"two high colours a plain multiply would cancel",
       // The top bytes of the first and the fifth word of the well's top row.
       [&](Game& g) {
         g.screen.setPixel(well.x1 + 7, well.y1, 0x80);
         g.screen.setPixel(well.x1 + 39, well.y1, 0x80);
       },
       false},
      {"the shape a column right", [](Game& g) { g.state.pieceX += 10; }, false},
      {"the shape turned", [](Game& g) { g.state.rotation = g.state.rotation % 4 + 1; }, false},
      {"one more fast-drop step", [](Game& g) { g.state.dropBonus += 0.2f; }, false},
      {"another score", [](Game& g) { g.state.score += 1; }, false},
      {"another start level", [](Game& g) { g.state.startLevel += 1; }, false},
  };
  for (const ShapeEnd& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachine machine;
    const std::string before = oneShapeKey(machine.game);
    c.change(machine.game);
    EXPECT_EQ(oneShapeKey(machine.game) == before, c.sameGame);
  }
}

TEST(PlayedKey, AGameBegunForgetsTheGameBefore) {
  TestMachine machine;
  const std::string alone = oneShapeKey(machine.game);
  verify::PlayedKey played;
  played.gameBegins(1, machine.game);
  machine.game.state.score = 500;
  played.shapeEnded(machine.game);
  machine.game.state.score = 0;
  played.gameBegins(1, machine.game);
  played.shapeEnded(machine.game);
  EXPECT_EQ(played.key(), alone);
}

}  // namespace
