#pragma once

#include "core/game_state.h"
#include "core/high_score_table.h"
#include "core/screen_id.h"
#include "present/block_sprites.h"
#include "present/image.h"
#include "present/screen_services.h"
#include "present/vector_font.h"

// Which guard catches a run-time error at this point of the run.
enum class Guard { None, MissingFiles, VgaRequired, General };

// Everything that lives for the whole run: the machine, the shared record and the four tables.
// One instance; every screen reaches it by reference.
struct Game {
  explicit Game(ScreenServices& services) : screen(services) {}

  ScreenServices& screen;
  GameState state;
  BlockSprites sprites;
  VectorFont font;
  HighScoreTable scores;
  Image bandBuffer;  // the band of rows moved down when a row is cleared

  ScreenId current = ScreenId::Startup;  // the screen that is running
  Guard guard = Guard::None;
  int exitStatus = 0;
  std::string lastError;     // a fatal screen's underlying reason: its note and the error stream
  std::string fatalMessage;  // what the fatal screen showing says, for the error stream
};
