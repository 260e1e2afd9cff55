/*
 * Builds the log lines of answered requests and sorts a database's messages into kinds of fault. A
 * note kept for each thread carries a fault from where it is met to `causeLine`. `requestLine` and
 * `causeLine` start with the same head, so the two lines of one request can be matched. The
 * client, the method, the target and the cause go through `escapedForLog` before they join a line.
 */
#include "board/request_log.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace board {

namespace {

// The query's parameters the board and its page take; the values of others are not logged.
constexpr std::string_view kLoggedParameters[] = {"board", "date", "limit", "tape", "daily"};
constexpr std::size_t kMostTargetBytes = 512;

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string utcTime(std::int64_t unixMillis) {
  // 1714564800123 gives 2024-05-01T12:00:00.123Z: the division drops the milliseconds and the
  // remainder below brings them back.
  const std::time_t seconds = static_cast<std::time_t>(unixMillis / 1000);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[40];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char millis[8];
  std::snprintf(millis, sizeof millis, ".%03dZ", static_cast<int>(unixMillis % 1000));
  return std::string(text, n) + millis;
}

std::string head(const LoggedRequest& r) {
  return utcTime(r.unixMillis) + ' ' + escapedForLog(r.client) + ' ' + escapedForLog(r.method) +
         ' ' + loggedTarget(r.target) + ' ' + std::to_string(r.status);
}

// A fault's words in a request line and in a metric's label.
struct FaultWords {
  const char* name;
  const char* label;
};

FaultWords faultWords(Fault fault) {
  switch (fault) {
    case Fault::None:
      return {"none", "none"};
    case Fault::DiskFull:
      return {"disk full", "disk_full"};
    case Fault::ReadOnly:
      return {"read-only database", "read_only"};
    case Fault::Unreachable:
      return {"database unreachable", "unreachable"};
    case Fault::QueueFull:
      return {"verifier queue full", "queue_full"};
    case Fault::Other:
      break;
  }
  return {"database error", "other"};
}

}  // namespace

void writeToStandardError(std::string_view line) {
  std::string text(line);
  text += '\n';
  // With the newline already joined on, a line normally leaves in one write; the loop takes up
  // what a partial write left. An error other than an interruption drops the rest without a
  // report.
  std::size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

const char* faultName(Fault fault) {
  return faultWords(fault).name;
}

const char* faultLabel(Fault fault) {
  return faultWords(fault).label;
}

// The words of SQLite and of PostgreSQL (libpq and the server) for each kind.
Fault storeFaultOf(std::string_view m) {
  // The first match wins and case counts. The connection words are broad, so they come last: a
  // message with both `read-only` and `connection` is ReadOnly.
  if (contains(m, "disk is full") || contains(m, "No space left") || contains(m, "disk full"))
    return Fault::DiskFull;
  if (contains(m, "readonly") || contains(m, "read-only") || contains(m, "read only"))
    return Fault::ReadOnly;
  if (contains(m, "could not connect") || contains(m, "connection") || contains(m, "Connection") ||
      contains(m, "unable to open") || contains(m, "cannot open") || contains(m, "terminating"))
    return Fault::Unreachable;
  return Fault::Other;
}

RequestNote& requestNote() {
  // Outlives the request: what is set stays for the thread's next one until it is overwritten.
  thread_local RequestNote note;
  return note;
}

std::string escapedForLog(std::string_view text, bool keepSpaces) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, so a `\x0a` typed by a client cannot pass for an escaped
    // newline: it comes out as `\x5cx0a`.
    if (byte < 0x20 || byte >= 0x7f || c == '\\' || (c == ' ' && !keepSpaces)) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else {
      out += c;
    }
  }
  return out;
}

std::string loggedTarget(std::string_view target) {
  const std::size_t mark = target.find('?');
  std::string kept(target.substr(0, mark));
  if (mark != std::string_view::npos) {
    std::string_view query = target.substr(mark + 1);
    char joint = '?';
    while (!query.empty()) {
      const std::size_t amp = query.find('&');
      const std::string_view pair = query.substr(0, amp);
      const std::string_view name = pair.substr(0, pair.find('='));
      bool known = false;
      for (const std::string_view p : kLoggedParameters) known = known || name == p;
      kept += joint;
      // An unlisted parameter keeps its name alone: `?date=1&x=2&y` becomes `?date=1&x=-&y`. Names
      // are compared as sent, without percent-decoding.
      kept += known ? std::string(pair) : std::string(name) + (name == pair ? "" : "=-");
      joint = '&';
      query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    }
  }
  std::string out = escapedForLog(kept);
  // Cut after escaping, which can make four bytes of one, so the bound is on what is logged; the
  // cut can fall inside a `\xHH`.
  if (out.size() > kMostTargetBytes) out = out.substr(0, kMostTargetBytes) + "...";
  return out;
}

std::string requestLine(const LoggedRequest& r) {
  return head(r) + ' ' + std::to_string(r.bytes) + "B " +
         std::to_string(static_cast<long long>(std::lround(r.milliseconds))) + "ms";
}

std::string causeLine(const LoggedRequest& r, const RequestNote& note) {
  std::string line = head(r) + " cause: ";
  if (note.fault == Fault::None) return line + "not recorded";
  line += faultName(note.fault);
  // Spaces can stay because the cause is the last thing on the line.
  if (!note.cause.empty()) line += ": " + escapedForLog(note.cause, true);
  return line;
}

}  // namespace board
