#pragma once

struct Game;

// Between a landing and the next shape: the full rows are flashed and removed, the landing is
// scored, the waiting shape becomes the falling one at the spawn point, a new waiting shape and
// its special cell are rolled, and the cleared rows go to the level meter.
void resolveLanding(Game& game);

// The bonus for clearing this many rows at once (0 for none).
int rowBonus(int fullRows);

// The points of one landing: the whole part of the fast-drop bonus and the row bonus, both by
// the level, times one more than the number of cleared rows that held a pair.
int landingPoints(float dropBonus, int level, int fullRows, int pairRows);

// The three nested yellow outlines over the two pair cells whose left one is at (x, y).
void pairEffect(Game& game, int x, int y);
