#include "shell/startup.h"

#include "core/game.h"
#include "panel/play_screen.h"
#include "present/block_sprites.h"
#include "present/vector_font.h"

void checkDataFiles(Game& game) {
  const GameState& s = game.state;
  for (const std::string* name : {&s.blocksFile, &s.screenFile, &s.fontFile, &s.instructFile}) {
    // A directory, FIFO or device in its place counts as missing.
    game.screen.checkDataFile(*name);
  }
}

void loadDefaultScoreTable(Game& game) {
  static const HighScoreRow kDefaults[5] = {{"corwin", "500"},
                                            {"lindqvar", "400"},
                                            {"mira holtzen", "300"},
                                            {"ivo", "200"},
                                            {"pascoe", "100"}};
  for (int row = 0; row < 5; ++row)
    game.scores.rows[static_cast<std::size_t>(row)] = kDefaults[row];
}

ScreenId startup(Game& game) {
  GameState& s = game.state;
  ScreenServices& screen = game.screen;

  game.guard = Guard::None;
  s.dropDelay = 0;
  screen.seedRandom(-screen.readClock());
  s.blocksFile = "BLOCKS.PIC";
  s.lastScore = 0;
  s.soundOn = 1;
  screen.playTune("mbt255l63");
  s.screenFile = "SCREEN.PIC";
  s.fontFile = "FONT.DAT";
  s.instructFile = "INSTRUCT.PIC";

  game.guard = Guard::MissingFiles;
  checkDataFiles(game);
  s.level = 1;
  s.previewOn = 1;
  s.specialKindLimit = 2;
  s.startLevel = 1;
  s.nextSpecialKind = 0;
  s.nextSpecialCell = 0;
  s.score = 0;
  loadDefaultScoreTable(game);
  // The pass delay's unit is a fixed 2 ms on the fine clock, so there is no loop to calibrate.

  game.guard = Guard::VgaRequired;
  screen.setGraphicsMode();

  game.guard = Guard::General;
  loadFont(game.screen, game.font);
  // The piece tables are constants.
  captureBlockSprites(game.screen, game.state.blocksFile, game.sprites);
  drawPlayScreen(game);
  return ScreenId::GameOverWipe;
}
