#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "board/board_page.h"
#include "board/board_store.h"
#include "board/reply.h"

namespace board {

// A request's query string, a name to each value as the HTTP library reads it.
using QueryParams = std::multimap<std::string, std::string>;

// GET /api/board?board=all|daily&date=YYYY-MM-DD&limit=N&runs=best|all (all, today, 10, best
// when left out): 200 with {"board", "date" (daily only), "runs": [listed runs, best first]},
// each name's best or (runs=all, the all-time board only) every run; 400 for a value it does not
// take, 503 when the database is away.
Reply boardReply(BoardStore& store, const QueryParams& params, std::int64_t nowUnix);

// GET /api/tapes/DIGEST, the digest as given: the tape's bytes to download; 404 for anything but
// the 64 hex digits of a stored tape.
Reply tapeReply(BoardStore& store, const std::string& digest);

// GET /board: the page of the all-time board and today's.
Reply boardPageReply(BoardStore& store, const PageLinks& links, std::int64_t nowUnix);

}  // namespace board
