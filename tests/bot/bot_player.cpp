#include "bot_player.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "play/piece_tables.h"

namespace {

constexpr double kPass = 1.0 / 60.0;

std::string describe(const std::vector<std::string>& rows) {
  std::string text;
  for (const auto& r : rows) text += r + "\n";
  return text;
}

// The points the rule gives a landing, written here from the rule itself.
int rulePoints(float dropBonus, int level, int rows, int pairRows, int blasts) {
  static const int kBonus[] = {0, 40, 70, 110, 200};
  const int bonus = kBonus[std::min(rows, 4)];
  int points = static_cast<int>(dropBonus) * level;
  if (bonus > 0) points += bonus + 10 * level;
  return points * (1 + pairRows) + 10 * level * blasts;
}

// A well-known hand-tuned weighing of the landing height, the rows and shape cells removed,
// the cell-to-gap changes along rows and columns, the holes and the depth of the wells.
double evaluate(const LandingOutcome& out, double landingHeight, int erodedCells) {
  const auto& cells = out.after;
  int rowTransitions = 0, columnTransitions = 0, holes = 0, wells = 0;
  for (int r = 0; r < WellModel::kRows; ++r) {
    bool previous = true;  // the walls count as filled
    for (int c = 0; c < WellModel::kColumns; ++c) {
      const bool here = cells.occupied(r, c);
      if (here != previous) ++rowTransitions;
      previous = here;
    }
    if (!previous) ++rowTransitions;
  }
  for (int c = 0; c < WellModel::kColumns; ++c) {
    bool previous = false;  // open above the well
    bool covered = false;
    int depth = 0;
    for (int r = 0; r < WellModel::kRows; ++r) {
      const bool here = cells.occupied(r, c);
      if (here != previous) ++columnTransitions;
      previous = here;
      if (here) covered = true;
      if (!here && covered) ++holes;
      const bool wellCell =
          !here && !covered && cells.occupied(r, c - 1) && cells.occupied(r, c + 1);
      if (wellCell) {
        ++depth;
        wells += depth;
      } else {
        depth = 0;
      }
    }
    if (!previous) ++columnTransitions;  // the floor counts as filled
  }
  return -4.500158825082766 * landingHeight + 3.4181268101392694 * out.fullRows * erodedCells -
         3.2178882868487753 * rowTransitions - 9.348695305445199 * columnTransitions -
         7.899265427351652 * holes - 3.3855972247263626 * wells;
}

}  // namespace

ShapePlace BotPlayer::placeOf(const State& s) {
  return {field(s, "pieceType"), field(s, "rotation"), field(s, "pieceX"), field(s, "pieceY")};
}

BotPlayer::State BotPlayer::waitForScreen(const std::string& screen, double step, double limit) {
  for (double waited = 0; waited <= limit; waited += step) {
    State s = sim_.state();
    if (s.at("screen") == screen) return s;
    sim_.wait(step);
  }
  throw std::runtime_error("the screen " + screen + " never came");
}

BotPlayer::State BotPlayer::waitForNextShape(const State&) {
  for (double waited = 0; waited < 20.0; waited += 0.05) {
    sim_.wait(0.05);
    State s = sim_.state();
    if (s.at("screen") != "shapeStart") return s;
    // The next shape starts falling with its bonus back at 0, once the landing is resolved; the
    // modifier still held counts as released for it.
    if (std::stof(s.at("dropBonus")) == 0.0f) return s;
  }
  throw std::runtime_error("the shape never settled");
}

std::pair<int, int> BotPlayer::choosePlace(const WellModel& well, const State& s) const {
  const int type = field(s, "pieceType");
  const int y = field(s, "pieceY");
  std::pair<int, int> best{field(s, "rotation"), field(s, "pieceX")};
  double bestValue = -1e9;
  for (int rotation = 1; rotation <= 4; ++rotation) {
    for (int x = 50; x <= 160 - rightExtent(type, rotation); x += 10) {
      const int rest = restingY(well, type, rotation, x, y);
      if (rest < 0) continue;
      const LandingOutcome out = land(
          well, {type, rotation, x, rest}, 0, 0, [](int, int) { return false; },
          [](int, int) { return false; });
      int eroded = 0, lowest = 0;
      for (int n = 1; n <= 4; ++n) {
        const int row = (rest + cellOffsets(type, rotation, n).y) / 10;
        lowest = std::max(lowest, row);
        for (int full : out.fullRowYs) eroded += full == 10 * row ? 1 : 0;
      }
      const double height = WellModel::kRows - (rest / 10 + lowest + 1) / 2.0;
      const double value = evaluate(out, height, eroded);
      if (value > bestValue) {
        bestValue = value;
        best = {rotation, x};
      }
    }
  }
  return best;
}

void BotPlayer::steer(State& s, int rotation, int x) {
  int keys = 0;
  for (int r = field(s, "rotation"); r != rotation; r = r % 4 + 1, ++keys) sim_.send("key Up");
  // Where the turns leave the shape: pushed off the right wall when the new rotation is wider.
  int atX = std::min(field(s, "pieceX"), 160 - rightExtent(field(s, "pieceType"), rotation));
  for (; atX > x; atX -= 10, ++keys) sim_.send("key Left");
  for (; atX < x; atX += 10, ++keys) sim_.send("key Right");
  if (keys == 0) return;
  // One key is taken per pass, and the delay setting lengthens every pass by 2 ms a unit.
  sim_.wait((keys + 1.5) * (kPass + 0.002 * field(s, "dropDelay")));
  s = sim_.state();
}

void BotPlayer::playShape(State s) {
  WellModel well = WellModel::fromText(sim_.well());
  removeShape(well, placeOf(s));
  if (!stacking_) {
    const auto [rotation, x] = choosePlace(well, s);
    steer(s, rotation, x);
    if (s.at("screen") != "shapeStart") return;
    well = WellModel::fromText(sim_.well());
    removeShape(well, placeOf(s));
  }

  // The shape drops with the modifier held until it lands: every pass of the drop, the landing
  // pass included, moves it 5 pixels and adds 0.2 to its bonus.
  const ShapePlace place = placeOf(s);
  // What the landing must do, from the well as it stands now.
  const int restY = std::max(0, restingY(well, place.type, place.rotation, place.x, place.y));
  const int fastPasses = std::max(1, (restY - place.y) / 5);
  const int specialKind = field(s, "specialKind"), specialCell = field(s, "specialCell");
  std::map<std::pair<int, int>, bool> pairCells;
  ShapePlace landed = place;
  landed.y = restY;
  for (int n = 1; n <= 4; ++n) {
    const Offset c = cellOffsets(place.type, place.rotation, n);
    const int row = (restY + c.y) / 10, column = (place.x - 50 + c.x) / 10;
    pairCells[{row, column}] = specialKind == 1 && specialCell == n;
  }
  const auto isPair = [&](int row, int column) {
    const auto it = pairCells.find({row, column});
    if (it != pairCells.end()) return it->second;
    if (!well.occupied(row, column)) return false;
    const bool pair = sim_.pixel(50 + 10 * column, 10 * row) == 40;
    pairCells[{row, column}] = pair;
    return pair;
  };
  const auto showsBlastColour = [&](int row, int column) {
    const int colour = sim_.pixel(55 + 10 * column, 10 * row);
    return colour == 51 || colour == 123 || colour == 184;
  };
  LandingOutcome expected;
  if (restY > 0) expected = land(well, landed, specialKind, specialCell, isPair, showsBlastColour);

  const int scoreBefore = field(s, "score"), level = field(s, "level");
  const int rowsTotalBefore = field(s, "rowsTotal");
  float bonus = std::stof(s.at("dropBonus"));
  for (int i = 0; i < fastPasses; ++i) bonus += 0.2f;
  sim_.send("hold LeftShift");
  const State after = waitForNextShape(s);
  sim_.send("release LeftShift");
  ++game_.landings;

  std::ostringstream where;
  where << "landing " << game_.landings << " (shape " << place.type << " rotation "
        << place.rotation << " at " << place.x << "," << restY << ", level " << level << ", bonus "
        << bonus << "): ";
  if (restY <= 0) {
    // A shape that settles at the top ends the game with no points.
    game_.endedAtTop = after.at("screen") != "shapeStart" && field(after, "pieceY") == 0 &&
                       field(after, "score") == scoreBefore;
    if (!game_.endedAtTop) game_.faults.push_back(where.str() + "the game did not end at the top");
    return;
  }
  if (after.at("screen") != "shapeStart") {
    game_.faults.push_back(where.str() + "the game ended below the top: " + after.at("screen"));
    return;
  }
  const int points =
      rulePoints(bonus, level, expected.fullRows, expected.pairRows, expected.blasts);
  if (field(after, "score") - scoreBefore != points) {
    game_.faults.push_back(where.str() + "score went from " + std::to_string(scoreBefore) + " to " +
                           after.at("score") + ", the rule gives +" + std::to_string(points));
  }
  if (field(after, "rowsTotal") - rowsTotalBefore != expected.fullRows) {
    game_.faults.push_back(where.str() + "rowsTotal " + after.at("rowsTotal") + " after " +
                           std::to_string(expected.fullRows) + " full rows");
  }
  // The next shape may already cover settled cells near the top: its cells are not compared.
  WellModel now = WellModel::fromText(sim_.well());
  removeShape(now, placeOf(after));
  removeShape(expected.after, placeOf(after));
  if (now.cells != expected.after.cells) {
    game_.faults.push_back(where.str() + "the well is\n" + describe(now.text()) +
                           "where the rules give\n" + describe(expected.after.text()));
  }
  game_.rowsCleared += expected.fullRows;
  game_.blasts += expected.blasts;
  game_.pairRows += expected.pairRows;
  game_.highestLevel = std::max(game_.highestLevel, field(after, "level"));
  game_.finalScore = field(after, "score");
  if (game_.rowsCleared >= rowsWanted_ && game_.highestLevel >= 2) stacking_ = true;
}

BotGame BotPlayer::play() {
  waitForScreen("runMainMenu", 0.25, 60);
  sim_.send("key Enter");
  State s = waitForScreen("shapeStart", 0.05, 10);
  game_.highestLevel = field(s, "level");
  while (s.at("screen") == "shapeStart" && game_.landings < 2000 && game_.faults.size() < 5) {
    playShape(s);
    s = sim_.state();
  }
  return game_;
}
