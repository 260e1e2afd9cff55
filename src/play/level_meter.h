#pragma once

struct Game;

// One meter step per row cleared by the landing (consumes rowsCleared); a full meter runs
// levelUp.
void advanceMeter(Game& game);
// The falling scale while the meter empties from the top; the level rises by one when the rows
// cleared so far call for it.
void levelUp(Game& game);
