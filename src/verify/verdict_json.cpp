/*
 * Writes runs and whole verdicts as JSON, with the verdict building its list from the same run
 * objects that runJson gives other callers.
 */
#include <nlohmann/json.hpp>

#include "verify/run_json.h"
#include "verify/tape_verdict.h"

namespace verify {

namespace {

// The seed travels as text because many JSON readers keep numbers as doubles, which are exact only
// up to 2^53.
std::string seedHex(std::uint64_t seed) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string text(16, '0');
  // Fills from the last digit back, so 0x2f gives fourteen zeros and then "2f".
  for (std::size_t i = 16; i-- > 0; seed >>= 4) text[i] = kHex[seed & 0xf];
  return text;
}

}  // namespace

nlohmann::json runJson(const Run& run) {
  return {{"name", run.name},
          {"score", run.score},
          {"level", run.level},
          {"rows", run.rows},
          {"gameSeconds", static_cast<double>(run.gameMicros) / 1e6},
          {"seed", seedHex(run.seed)},
          {"daily", run.dailyDate ? nlohmann::json(*run.dailyDate) : nullptr},
          {"key", run.key}};
}

std::string verdictJson(const Verdict& verdict) {
  // Made an array explicitly, since a default json value is null and a verdict without runs must
  // show [].
  nlohmann::json runs = nlohmann::json::array();
  for (const Run& run : verdict.runs) runs.push_back(runJson(run));
  const nlohmann::json object = {{"accepted", verdict.accepted},
                                 {"message", verdict.message},
                                 {"digest", verdict.digest},
                                 {"version", verdict.version},
                                 {"runs", std::move(runs)}};
  // A name or a version from a hostile tape may hold bytes that are not UTF-8: shown as U+FFFD.
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace verify
