#pragma once

#include "shell/screen.h"

struct Game;

Screen showGameOver(Game& game);
Screen showScoreboard(Game& game);
Screen showScoreTable(Game& game);
void insertNewScore(Game& game);
