#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "verify/tape_verdict.h"

namespace verify {

// A run as JSON, the same in `moldrake-sim --verify --json` and in the board's answers: {"name",
// "score", "level", "rows", "gameSeconds", "seed" (16 hex digits), "daily" (the date or null),
// "key"}.
nlohmann::json runJson(const Run& run);

// The verdict as one JSON object: {"accepted", "message", "digest", "version", "runs": [each as
// runJson gives it]}.
std::string verdictJson(const Verdict& verdict);

// The text of `json`. A name, a version or a reason from a hostile tape may hold bytes that are
// not UTF-8: they become U+FFFD rather than making the writer throw.
std::string jsonText(const nlohmann::json& json);

}  // namespace verify
