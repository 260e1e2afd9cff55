/*
 * Builds the board's JSON: a listed run is the verifier's JSON for it with the board's own fields
 * set on top, the tape's address among them.
 */
#include "board/board_json.h"

namespace board {

std::string tapePath(std::string_view digest) {
  return "/api/tapes/" + std::string(digest);
}

nlohmann::json listedJson(const ListedRun& listed, int place) {
  nlohmann::json json = verify::runJson(listed.run);
  json["place"] = place;
  json["digest"] = listed.digest;
  json["tape"] = tapePath(listed.digest);
  json["submittedAt"] = listed.submittedAt;
  return json;
}

std::string errorBody(std::string_view message) {
  return verify::jsonText(nlohmann::json{{"error", message}});
}

}  // namespace board
