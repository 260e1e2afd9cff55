/*
 * Scales a random fraction to 1 to 7 by dropping the decimals, so 0.5 gives 3.5 and then shape 4;
 * this relies on randomUnit staying below 1.
 */
#include "play/random_shape.h"

#include "core/game.h"

int randomShape(Game& game) {
  return static_cast<int>(game.screen.randomUnit() * 7.0f) + 1;
}
