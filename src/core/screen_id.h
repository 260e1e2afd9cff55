#pragma once

// Every screen of the program. A screen does its work and names the one that follows; the
// top-level loop runs them one after another, so the call depth never grows.
enum class Screen {
  Startup,
  ShowMissingFiles,
  ShowVgaRequired,
  ShowProgramError,
  GameOverWipe,
  ShowGameOver,
  ShowScoreboard,
  ShowScoreTable,
  DrawMainMenu,
  RunMainMenu,
  SetLevel,
  SetSpeed,
  ShowInstructions,
  StartNewGame,
  PlayGame,
  ShapeStart,
  ExitGame,
  End,
};

const char* screenName(Screen screen);
