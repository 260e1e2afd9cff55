#pragma once

struct Game;

// The working values of the play loop that live from one pass of a shape to the next.
struct PassCounters {
  int gravityCountdown = 0;  // passes left before the next 5-pixel step down
};

// What a pass does, from the key it read (or the gravity step when no key acted).
enum class PassAction { None = 0, Turn = 1, Down = 2, Right = 3, Left = 4, Gravity = 5 };

enum class PassResult {
  Falling,  // the shape falls on; the pass has had its full length
  Landed,   // the landing test found support and put the shape back on the row grid
  Escaped,  // Esc: the game ends with the shape as last drawn
};

// The length of a pass: at least 1/60 s on the fine clock, and 2 ms per unit of dropDelay.
constexpr long long kPassMicros = 16667;
constexpr long long kDelayUnitMicros = 2000;

// One pass of the falling shape: one key, the gravity countdown, the move or turn, the redraw
// and, when due, the landing test. A landed shape is not yet settled.
PassResult runPass(Game& game, PassCounters& counters);

// The gravity countdown a shape starts with and returns to after each step.
int gravityPeriod(const Game& game);
