#pragma once

struct Game;

// Puts up the play screen picture and writes the delay and the level into it.
void drawPlayScreen(Game& game);

// The panel's boxes, each cleared to the panel colour and written again: the score, the level
// and the delay.
void drawScoreBox(Game& game);
void drawLevelBox(Game& game);
void drawDelayBox(Game& game);
