#pragma once

#include <map>
#include <string>
#include <vector>

#include "sim_process.h"
#include "well_model.h"

// What one game played by the bot showed.
struct BotGame {
  int landings = 0;
  int rowsCleared = 0;  // by the bot's count of full rows, landing by landing
  int blasts = 0;
  int pairRows = 0;
  int highestLevel = 0;
  int finalScore = 0;
  bool endedAtTop = false;          // the last shape settled at the top and the wipe followed
  std::vector<std::string> faults;  // every landing whose outcome broke the rules
};

// Plays one game on a running moldrake-sim from its main menu: it reads `state` and `well`,
// steers the falling shape with the arrows, drops it with a modifier held and checks each
// landing's rows and points. Once the level has risen and `rowsWanted` rows are cleared it
// stacks shapes in the middle until one settles at the top.
class BotPlayer {
 public:
  BotPlayer(SimProcess& sim, int rowsWanted) : sim_(sim), rowsWanted_(rowsWanted) {}
  BotGame play();

 private:
  using State = std::map<std::string, std::string>;
  static int field(const State& s, const std::string& name) { return std::stoi(s.at(name)); }
  static ShapePlace placeOf(const State& s);

  State waitForScreen(const std::string& screen, double step, double limit);
  // Waits until the current shape has settled and the next one falls, or the game has ended.
  State waitForNextShape(const State& before);
  void playShape(State s);
  void steer(State& s, int rotation, int x);
  // The best place for the falling shape by a simple look at heights, holes and full rows.
  std::pair<int, int> choosePlace(const WellModel& well, const State& s) const;

  SimProcess& sim_;
  int rowsWanted_;
  BotGame game_;
  bool stacking_ = false;
};
