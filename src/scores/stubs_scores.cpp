// Temporary stand-ins until the scores subsystem lands; delete this file when replacing them.
#include "scores/score_file.h"
#include "scores/scoreboard.h"
#include "shell/game.h"

Screen showGameOver(Game&) { return Screen::DrawMainMenu; }
Screen showScoreboard(Game&) { return Screen::ShowScoreTable; }
Screen showScoreTable(Game&) { return Screen::DrawMainMenu; }
void insertNewScore(Game&) {}
void mergeScoreFile(Game&) {}
void saveScoreFile(Game&) {}
