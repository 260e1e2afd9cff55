#pragma once

#include <nlohmann/json.hpp>

#include "verify/tape_verdict.h"

namespace verify {

// A run as JSON, the same in `moldrake-sim --verify --json` and in the board's answers: {"name",
// "score", "level", "rows", "gameSeconds", "seed" (16 hex digits), "daily" (the date or null),
// "key"}.
nlohmann::json runJson(const Run& run);

}  // namespace verify
