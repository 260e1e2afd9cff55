// A long run: many whole games on one runner process, with menus, settings, the instructions and
// name entries between them. The call depth and the heap must stay flat from the first game to
// the last, and scores.dat must be a valid table after every game.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "bot_player.h"
#include "support/score_records.h"
#include "support/sim_run.h"
#include "support/test_support.h"

namespace {

constexpr int kGamesPerRun = 20;

std::map<std::string, double> stats(SimProcess& sim) {
  sim.send("stats");
  std::map<std::string, double> values;
  for (const char* name : {"time", "stack", "heap", "resident"}) {
    const std::string line = sim.readLine();
    const auto colon = line.find(':');
    EXPECT_EQ(line.substr(0, colon), name);
    values[name] = std::stod(line.substr(colon + 1));
  }
  return values;
}

std::string waitForAny(SimProcess& sim, std::initializer_list<const char*> screens, double limit) {
  for (double waited = 0; waited <= limit; waited += 0.1) {
    const std::string screen = sim.state().at("screen");
    for (const char* wanted : screens) {
      if (screen == wanted) return screen;
    }
    sim.wait(0.1);
  }
  throw std::runtime_error("none of the awaited screens came");
}

void key(SimProcess& sim, const std::string& name, double after = 0.1) {
  sim.send("key " + name);
  sim.wait(after);
}

// Each record unscrambles to letters, digits and blanks (the game writes nothing else).
void expectValidScoreFile(const std::filesystem::path& file, int game) {
  const std::string bytes = readStored(readFileBytes(file));
  ASSERT_EQ(bytes.size(), 200u) << "after game " << game;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int c = static_cast<unsigned char>(bytes[i]);
    const bool ok =
        c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    ASSERT_TRUE(ok) << "byte " << i << " = " << c << " after game " << game;
  }
}

// Something other than a plain game between two games, so every screen gets its share.
void visitMenus(SimProcess& sim, int game) {
  switch (game % 5) {
    case 1:  // instructions, left with a key
      key(sim, "Down");
      key(sim, "Down");
      key(sim, "Enter", 0.5);
      key(sim, "x", 1.0);
      break;
    case 2:  // the scoreboard, shown and saved
      for (int i = 0; i < 3; ++i) key(sim, "Down");
      key(sim, "Enter", 0.5);
      key(sim, "Space", 0.5);
      break;
    case 3:  // a small delay, then back up to "Play game"
      for (int i = 0; i < 4; ++i) key(sim, "Down");
      key(sim, "Enter", 0.3);
      sim.send("type " + std::to_string(game % 3));
      key(sim, "Enter", 0.3);
      for (int i = 0; i < 4; ++i) key(sim, "Up");
      break;
    case 4:  // a starting level of 1 or 2, then back up to "Play game"
      key(sim, "Down");
      key(sim, "Enter", 0.3);
      sim.send("type " + std::to_string(1 + game % 2));
      key(sim, "Enter", 0.3);
      key(sim, "Up");
      break;
    default:
      break;
  }
  waitForAny(sim, {"runMainMenu"}, 10);
}

class Soak : public ::testing::TestWithParam<int> {};

TEST_P(Soak, ManyGamesKeepTheCallDepthAndTheHeapFlat) {
  TempDir dir;
  copyDataFiles(dir.path());
  SimProcess sim(dir.path(), {"--seed", std::to_string(GetParam())});
  waitForAny(sim, {"runMainMenu"}, 30);
  const auto atStart = stats(sim);
  std::map<std::string, double> first, last;
  double peakStack = atStart.at("stack");
  int names = 0;
  std::vector<double> heaps;
  for (int game = 1; game <= kGamesPerRun; ++game) {
    SCOPED_TRACE("game " + std::to_string(game));
    BotPlayer bot(sim, 2);
    const BotGame played = bot.play();
    for (const std::string& fault : played.faults) ADD_FAILURE() << fault;
    if (waitForAny(sim, {"showScoreTable", "runMainMenu"}, 30) == "showScoreTable") {
      sim.wait(0.5);  // the name entry has started and discarded what was typed before
      sim.send("type P" + std::to_string(game));
      key(sim, "Enter", 0.5);
      key(sim, "Space", 0.5);
      waitForAny(sim, {"runMainMenu"}, 10);
      ++names;
    }
    expectValidScoreFile(dir.path() / "scores.dat", game);
    visitMenus(sim, game);
    last = stats(sim);
    // The first game makes what lives for the whole run (the band buffer of a row clear).
    if (game == 1) first = last;
    heaps.push_back(last.at("heap"));
    peakStack = std::max(peakStack, last.at("stack"));
  }
  EXPECT_EQ(last.at("stack"), atStart.at("stack")) << "the menu's call depth grew";
  EXPECT_LE(peakStack, atStart.at("stack") + 512) << "a screen nested inside another";
  // Buffers come and go from game to game; what must not happen is a rise from the first games
  // to the last.
  const double earlyPeak = *std::max_element(heaps.begin(), heaps.begin() + 5);
  const double latePeak = *std::max_element(heaps.end() - 5, heaps.end());
  EXPECT_LE(latePeak, earlyPeak + 4096) << "the heap grew game by game";
  std::cout << "seed " << GetParam() << ": " << kGamesPerRun << " games, " << names
            << " names entered, " << last.at("time") / 3600.0 << " virtual hours; stack "
            << atStart.at("stack") << " -> " << last.at("stack") << " bytes; heap peak "
            << earlyPeak << " in games 1-5, " << latePeak << " in the last five; resident "
            << first.at("resident") << " -> " << last.at("resident") << " kB\n";
  EXPECT_EQ(sim.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Soak, ::testing::Range(1, 11),
                         [](const ::testing::TestParamInfo<int>& tested) {
                           return "Seed" + std::to_string(tested.param);
                         });

}  // namespace
