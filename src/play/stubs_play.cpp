// Temporary stand-ins until the play subsystem lands; delete this file when replacing them.
#include "play/game_over.h"
#include "play/play_loop.h"
#include "shell/game.h"

Screen playGame(Game&) { return Screen::ShapeStart; }
Screen shapeStart(Game&) { return Screen::GameOverWipe; }
Screen gameOverWipe(Game&) { return Screen::ShowGameOver; }
void drawScoreBox(Game&) {}
