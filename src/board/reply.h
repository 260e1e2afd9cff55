#pragma once

#include <string>
#include <utility>
#include <vector>

namespace board {

// An answer to a request, apart from the HTTP library: what the server sends and what a fuzz
// target or a test looks at.
struct Reply {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

}  // namespace board
