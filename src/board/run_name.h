#pragma once

#include <string_view>

namespace board {

// Whether the game's own name entry could have produced `name`: at most as many characters as
// the table's entry takes, each one the entry takes (capitals, digits, blanks), or the entry's
// "NO NAME".
bool gameTakesName(std::string_view name);

}  // namespace board
