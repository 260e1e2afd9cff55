#pragma once

#include <string>

class ScreenServices;
struct VectorFont;

// Reads a short text at (x, y): capitals (small letters become capitals), digits and blanks,
// echoed in `colour`, at most maxLength of them; Backspace, Del and the left arrow take the last
// one back. Ends on Enter with the text (which may be empty) or on Esc with "NO NAME".
std::string TextEntryField(ScreenServices& screen, const VectorFont& font, int x, int y, int colour,
                           int maxLength);
// Whether the field takes `c` as it comes (after a small letter has become its capital).
bool entryTakes(char c);
// The same, with `typed` holding the characters taken so far while the entry runs: a caller whose
// entry is cut short (the window closed) still has them.
std::string TextEntryField(ScreenServices& screen, const VectorFont& font, int x, int y, int colour,
                           int maxLength, std::string& typed);
