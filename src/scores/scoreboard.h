#pragma once

#include "core/screen_id.h"

struct Game;

// The most characters a name on the table takes.
constexpr int kScoreNameMaxLength = 13;

// The "  Game Over" banner, the merge of the score file, and the table when the score enters it.
ScreenId showGameOver(Game& game);
// The main menu's scoreboard entry.
ScreenId showScoreboard(Game& game);
// Shows the table (with the name entry for a new row), waits for a key and saves the table.
ScreenId showScoreTable(Game& game);
// A game the window closed on ends as Esc would end it, at once: the banner and the merge, and
// the new row when the score enters the table.
ScreenId endClosedGame(Game& game);
// The window closed at the table: a new row's entry ends as Enter would ("NO NAME" when nothing
// was typed), and the table is saved.
ScreenId saveClosedTable(Game& game);
// Puts `score` into row 5 and lets it rise past every row with a smaller score.
void insertNewScore(Game& game);
