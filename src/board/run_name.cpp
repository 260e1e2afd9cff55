/*
 * Checks names against what the game's entry can produce, and gives empty ones the form they are
 * listed under.
 */
#include "board/run_name.h"

#include <algorithm>

#include "present/text_entry.h"
#include "scores/scoreboard.h"

namespace board {

bool gameTakesName(std::string_view name) {
  if (name == kEntryLeftEmpty) return true;
  // An empty name passes too, since all_of holds over no characters.
  return name.size() <= static_cast<std::size_t>(kScoreNameMaxLength) &&
         std::all_of(name.begin(), name.end(), entryTakes);
}

std::string listedName(std::string_view name) {
  return std::string(name.empty() ? kEntryLeftEmpty : name);
}

}  // namespace board
