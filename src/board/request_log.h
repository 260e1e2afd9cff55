#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace board {

// Where the board's request lines go: standard error by default, one write a line, so that lines
// from many threads never interleave.
using LogSink = std::function<void(std::string_view line)>;
void writeToStandardError(std::string_view line);

// Why the board could not answer, in a few kinds a reader of the logs or of the metrics acts on;
// the free text of the database stays in the log line alone.
enum class Fault { None, DiskFull, ReadOnly, Unreachable, QueueFull, Other };
const char* faultName(Fault fault);   // "disk full", ...
const char* faultLabel(Fault fault);  // "disk_full", ..., for a metric's label
// The kind of a database's failure, from its message.
Fault storeFaultOf(std::string_view message);

// What answering one request found out on the way: set on the thread that answers it (by the
// store and the submission), read for its log line.
struct RequestNote {
  Fault fault = Fault::None;
  std::string cause;  // the failure's own words
};
RequestNote& requestNote();

// `text` with every byte that could break a log line into two, or fake one, written as \xHH:
// control bytes, the backslash, every byte past ASCII and, unless `keepSpaces`, the space (which
// parts a line's fields).
std::string escapedForLog(std::string_view text, bool keepSpaces = false);
// A request's target as logged: its path, and of its query only the board's own parameters with
// their values (another parameter's value could be anything a page put there); escaped, and at
// most a few hundred bytes.
std::string loggedTarget(std::string_view target);

struct LoggedRequest {
  std::int64_t unixMillis = 0;
  std::string client, method, target;
  int status = 0;
  std::size_t bytes = 0;  // of the answer's body
  double milliseconds = 0;
};
// "2024-05-01T12:00:00.123Z 203.0.113.7 GET /api/board?limit=10 200 431B 2ms"
std::string requestLine(const LoggedRequest& request);
// "2024-05-01T12:00:00.123Z 203.0.113.7 POST /api/tapes 503 cause: read-only database: ..."
std::string causeLine(const LoggedRequest& request, const RequestNote& note);

}  // namespace board
