#include "board/board_json.h"

#include <iomanip>
#include <sstream>

namespace board {

std::string tapePath(std::string_view digest) {
  return "/api/tapes/" + std::string(digest);
}

nlohmann::json runJson(const verify::Run& run) {
  std::ostringstream seed;
  seed << std::hex << std::setw(16) << std::setfill('0') << run.seed;
  nlohmann::json json = {{"name", run.name},
                         {"score", run.score},
                         {"level", run.level},
                         {"rows", run.rows},
                         {"gameSeconds", static_cast<double>(run.gameMicros) / 1e6},
                         {"seed", seed.str()},
                         {"key", run.key}};
  json["daily"] = run.dailyDate ? nlohmann::json(*run.dailyDate) : nlohmann::json(nullptr);
  return json;
}

nlohmann::json listedJson(const ListedRun& listed, int place) {
  nlohmann::json json = runJson(listed.run);
  json["place"] = place;
  json["digest"] = listed.digest;
  json["tape"] = tapePath(listed.digest);
  json["submittedAt"] = listed.submittedAt;
  return json;
}

std::string jsonText(const nlohmann::json& json) {
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string errorBody(std::string_view message) {
  return jsonText(nlohmann::json{{"error", message}});
}

}  // namespace board
