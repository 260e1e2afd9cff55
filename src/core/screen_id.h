#pragma once

// Every screen of the program. A screen does its work and names the one that follows; the
// top-level loop (src/shell/program.cpp) runs them one after another, so the call depth never
// grows. Its table gives each id its name and its function, in this order.
enum class ScreenId {
  Startup,
  ShowMissingFiles,
  ShowVgaRequired,
  ShowProgramError,
  FatalPause,
  FatalReport,
  GameOverWipe,
  ShowGameOver,
  ShowScoreboard,
  ShowScoreTable,
  EndClosedGame,
  SaveClosedTable,
  DrawMainMenu,
  RunMainMenu,
  SetLevel,
  SetSpeed,
  ShowInstructions,
  StartNewGame,
  PlayGame,
  ShapeStart,
  ExitGame,
  ClosingPause,
  LeaveAtOnce,
  End,
};
