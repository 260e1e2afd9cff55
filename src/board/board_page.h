#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "board/board_store.h"

namespace board {

// `text` with &, <, >, " and ' written as HTML's character references.
std::string htmlEscaped(std::string_view text);

// Where the rows of the board link to.
struct PageLinks {
  std::string pageUrl = "/";  // the game's page
  std::string boardUrl;       // this server as the page reaches it; empty: the page's own server
};

// The game's page with ?tape= the tape's address on this server, to watch it.
std::string watchLink(const PageLinks& links, std::string_view digest);

// A plain HTML page (no script) of the all-time board and the daily board of `date`.
std::string boardPage(const std::vector<ListedRun>& allTime, const std::vector<ListedRun>& daily,
                      const std::string& date, const PageLinks& links);

}  // namespace board
