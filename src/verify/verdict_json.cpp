/*
 * Turns a replay's verdict into JSON text: its runs become an array inside one object, which a
 * shared writer prints.
 */
#include <nlohmann/json.hpp>

#include "verify/verdict_json.h"

#include "verify/tape_digest.h"

namespace verify {

nlohmann::json runJson(const Run& run) {
  // The seed is text because many JSON readers hold numbers as doubles, exact only up to 2^53.
  // 90500000 micros give 90.5 seconds.
  return {{"name", run.name},
          {"score", run.score},
          {"level", run.level},
          {"rows", run.rows},
          {"gameSeconds", static_cast<double>(run.gameMicros) / 1e6},
          {"seed", hex64(run.seed)},
          {"daily", run.dailyDate ? nlohmann::json(*run.dailyDate) : nullptr},
          {"key", run.key}};
}

std::string verdictJson(const Verdict& verdict) {
  // Made an array outright, so a verdict without runs gives [] and not null.
  nlohmann::json runs = nlohmann::json::array();
  for (const Run& run : verdict.runs) runs.push_back(runJson(run));
  const nlohmann::json object = {{"accepted", verdict.accepted},
                                 {"message", verdict.message},
                                 {"digest", verdict.digest},
                                 {"version", verdict.version},
                                 {"runs", std::move(runs)}};
  return jsonText(object);
}

std::string jsonText(const nlohmann::json& json) {
  // The -1 keeps the text on one line; false leaves valid UTF-8 unescaped.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace verify
