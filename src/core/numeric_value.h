#pragma once

#include <string_view>

// The value of a typed or stored number (a score, the delay, the level): the decimal digits the
// text begins with, blanks, tabs and line feeds skipped wherever they stand, read up to the first
// other character. A text that does not begin with a digit counts as 0; so does a sign, since no
// number the game keeps is negative. A value too large for an int is held at the largest one.
int numericValue(std::string_view text);
