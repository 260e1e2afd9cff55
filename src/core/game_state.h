#pragma once

#include <string>

// The one record of play variables, settings and data-file names that every subsystem shares.
// Whole-number fields are ints (the results equal single-precision whole numbers); dropBonus
// stays single precision, since its integer part after 25 additions of 0.2 is 4, not 5.
struct GameState {
  // The falling shape.
  int pieceType = 0;
  int pieceX = 0;
  int pieceY = 0;
  int rotation = 0;
  int prevX = 0;
  int prevY = 0;
  int prevRotation = 0;
  int specialKind = 0;
  int specialCell = 0;

  // The next shape.
  int nextPiece = 0;
  int nextSpecialKind = 0;
  int nextSpecialCell = 0;

  // Score and progress.
  int score = 0;
  int level = 0;
  int startLevel = 0;
  int rowsCleared = 0;
  int rowsTotal = 0;
  int meterY = 0;
  float dropBonus = 0.0f;
  int lastScore = 0;

  // Settings and measured values.
  int dropDelay = 0;
  int soundOn = 0;
  int previewOn = 0;
  int specialKindLimit = 0;

  // Names and screens.
  std::string blocksFile;
  std::string screenFile;
  std::string fontFile;
  std::string instructFile;
  int menuCursor = 0;
  std::string entryText;
};
