#pragma once

#include <string>
#include <string_view>

namespace board {

// The name the game's score table shows for an entry left empty.
inline constexpr std::string_view kEntryLeftEmpty = "NO NAME";

// Whether the game's own name entry could have produced `name`: at most as many characters as
// the table's entry takes, each one the entry takes (capitals, digits, blanks), or the entry's
// "NO NAME".
bool gameTakesName(std::string_view name);

// `name` as the board lists it: as the game's table shows it, kEntryLeftEmpty for an empty one.
std::string listedName(std::string_view name);

}  // namespace board
