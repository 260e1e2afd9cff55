#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_store.h"
#include "verify/tape_verdict.h"
#include "verify/verdict_json.h"

namespace board {

// The address a stored tape is fetched from on this server.
std::string tapePath(std::string_view digest);

// A listed run: the run's fields and "place", "digest", "tape" (its address), "submittedAt".
nlohmann::json listedJson(const ListedRun& listed, int place);

// {"error": message}, the body of every refusal.
std::string errorBody(std::string_view message);

}  // namespace board
