#pragma once

#include <string>

struct Game;

// Reads a short text at (x, y): capitals (small letters become capitals), digits and blanks,
// echoed in `colour`, at most maxLength of them; Backspace, Del and the left arrow take the last
// one back. Ends on Enter with the text (which may be empty) or on Esc with "NO NAME". The result
// is also left in game.state.entryText. When the window is closed meanwhile, the text so far (or
// "NO NAME" when there is none) is left there and WindowClosed goes on to the caller.
std::string TextEntryField(Game& game, int x, int y, int colour, int maxLength);
