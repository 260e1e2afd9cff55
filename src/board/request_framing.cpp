/*
 * Turns the raw bytes of a request into a head the routes can take and a decoded body. `headEnd`
 * tells when the head is whole; `frameRequest` then checks it line by line, rebuilds it without
 * its framing headers and settles how the body is delimited, or gives a refusal status. A chunked
 * body goes on through `ChunkedBody`, a state machine that keeps its place between calls as bytes
 * arrive. Both work within `RequestBounds`, and a declared size is checked before the bytes it
 * announces are taken.
 */
#include "board/request_framing.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace board {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kMaxChunkSizeLine = 1024;  // hex digits and extensions: a few dozen bytes
// The HTTP library's own bound on one line of a head (compiled into Debian's shared build of it):
// a longer line would fail there without an answer.
constexpr std::size_t kMaxLineBytes = 8192;

bool isTokenChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The comma-separated elements of a header's value, trimmed.
std::vector<std::string_view> elements(std::string_view value) {
  // An empty value still gives one empty element, so an empty Content-Length reaches `decimal` and
  // is refused instead of passing as absent.
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t comma = value.find(',');
    out.push_back(trimmed(value.substr(0, comma)));
    if (comma == std::string_view::npos) return out;
    value.remove_prefix(comma + 1);
  }
}

std::optional<std::size_t> decimal(std::string_view text) {
  // Eighteen digits stay below 2^63, so the sum cannot overflow a 64-bit size.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::size_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  return value;
}

RequestFraming refused(int status, std::string reason) {
  RequestFraming framing;
  framing.refusal = status;
  framing.reason = std::move(reason);
  return framing;
}

}  // namespace

std::optional<std::size_t> headEnd(std::string_view buffer) {
  const std::size_t at = buffer.find("\r\n\r\n");
  if (at == std::string_view::npos) return std::nullopt;
  return at + 4;
}

RequestFraming frameRequest(std::string_view head, const RequestBounds& bounds) {
  if (head.size() > bounds.maxHeadBytes) return refused(431, "the request's headers are too large");
  std::size_t lineEnd = head.find(kLineEnd);
  const std::string_view requestLine = head.substr(0, lineEnd);
  if (requestLine.size() > kMaxLineBytes) return refused(414, "the address is too long");
  // Taking the first and the last space leaves any space between them inside the target, where the
  // check below refuses it: `GET /a b HTTP/1.1` gives the target `/a b`.
  const std::size_t space1 = requestLine.find(' ');
  const std::size_t space2 = requestLine.rfind(' ');
  if (space1 == std::string_view::npos || space1 == space2)
    return refused(400, "the request line is not METHOD TARGET VERSION");
  RequestFraming framing;
  framing.method = std::string(requestLine.substr(0, space1));
  framing.target = std::string(requestLine.substr(space1 + 1, space2 - space1 - 1));
  const std::string_view version = requestLine.substr(space2 + 1);
  if (!isToken(framing.method) || framing.target.empty() ||
      framing.target.find_first_of(" \t\r\n") != std::string::npos ||
      version.rfind("HTTP/", 0) != 0)
    return refused(400, "the request line is not METHOD TARGET VERSION");
  // A refusal past the request line names its target, for an answer that depends on the route.
  const auto refusedFor = [&framing](int status, std::string reason) {
    RequestFraming r = refused(status, std::move(reason));
    r.method = framing.method;
    r.target = framing.target;
    return r;
  };
  if (version != "HTTP/1.1" && version != "HTTP/1.0")
    return refusedFor(505, "this board speaks HTTP/1.1 and 1.0");

  std::vector<std::string_view> lengths, transfer, encodings;
  std::size_t count = 0;
  framing.head = std::string(requestLine) + "\r\n";
  // Relies on a head that is whole, as `headEnd` marks it: each search for a line end must find
  // one, since `npos + 2` would wrap round to the start.
  for (std::size_t at = lineEnd + 2; at < head.size();) {
    lineEnd = head.find(kLineEnd, at);
    const std::string_view line = head.substr(at, lineEnd - at);
    at = lineEnd + 2;
    if (line.empty()) break;  // the head's end
    if (++count > bounds.maxHeaders) return refusedFor(431, "the request has too many headers");
    if (line.size() > kMaxLineBytes) return refusedFor(431, "a header is too long");
    const std::size_t colon = line.find(':');
    // A folded line, a space before the colon or a bare CR or LF could be read otherwise by a
    // proxy in front.
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon)) ||
        line.find_first_of("\r\n") != std::string_view::npos)
      return refusedFor(400, "a header is not NAME: VALUE");
    const std::string name = lower(line.substr(0, colon));
    const std::string_view value = trimmed(line.substr(colon + 1));
    // Framing headers are gathered here and left out of `framing.head`. Repeated headers add to
    // the same list, so two Content-Length lines are judged like one with a comma.
    if (name == "content-length") {
      for (const std::string_view e : elements(value)) lengths.push_back(e);
    } else if (name == "transfer-encoding") {
      for (const std::string_view e : elements(value)) transfer.push_back(e);
    } else if (name == "content-encoding") {
      for (const std::string_view e : elements(value)) encodings.push_back(e);
    } else if (name == "expect") {
      if (lower(value) != "100-continue")
        return refusedFor(417, "not an expectation this board meets");
      framing.expectsContinue = true;
    } else if (name == "content-type" &&
               lower(value).rfind("application/x-www-form-urlencoded", 0) == 0) {
      // What `curl --data-binary` declares by default. No route here reads a form, and the HTTP
      // library would cap and parse such a body as one: it goes on as the bytes it is.
      framing.head += "Content-Type: application/octet-stream\r\n";
    } else {
      framing.head.append(line).append(kLineEnd);
    }
  }

  for (const std::string_view e : encodings) {
    // The size limit is on the bytes that come; a compressed body would be far larger unpacked.
    if (lower(e) != "identity") return refusedFor(415, "send the body as it is, not compressed");
  }
  if (!transfer.empty()) {
    if (!lengths.empty())
      return refusedFor(400, "a body framed by both Content-Length and Transfer-Encoding");
    // `gzip` alone ends here with 400, as nothing would mark the body's end; `gzip, chunked` goes
    // on to the 501 below.
    if (lower(transfer.back()) != "chunked")
      return refusedFor(400, "a body whose last transfer coding is not chunked");
    if (transfer.size() > 1) return refusedFor(501, "chunked is the only transfer coding taken");
    framing.body = RequestFraming::Body::Chunked;
    return framing;
  }
  if (!lengths.empty()) {
    // Equal repeats are taken, `5, 5` as 5, while `5, 6` is refused. The loop also refuses when
    // the first element is no number, so `length` holds a value after it.
    const std::optional<std::size_t> length = decimal(lengths.front());
    for (const std::string_view e : lengths) {
      if (!length || decimal(e) != length)
        return refusedFor(400, "the Content-Length is not one number");
    }
    if (*length > bounds.maxBodyBytes) return refusedFor(413, "the body is too large");
    framing.body = RequestFraming::Body::Length;
    framing.length = *length;
    return framing;
  }
  // A body of these methods needs its length told: without one, its end is not known.
  if (framing.method == "PUT" || framing.method == "PATCH")
    return refusedFor(411, "a body needs its Content-Length");
  return framing;
}

// Bytes past `used` are not remembered here: the caller must give them again, with more after
// them. `out` must keep the whole body so far, because its size is what the limit is measured
// against.
ChunkedBody::Step ChunkedBody::feed(std::string_view in, std::size_t& used, std::string& out) {
  used = 0;
  // Done needs no input: the loop runs once more so that a body whose last byte was just used
  // returns Done instead of More.
  while (used < in.size() || state_ == State::Done) {
    const std::string_view rest = in.substr(used);
    switch (state_) {
      case State::Size: {
        const std::size_t end = rest.find(kLineEnd);
        // A size line may come in pieces, but one still without its end past the bound is refused,
        // so an endless one is not waited for.
        if (end == std::string_view::npos)
          return rest.size() > kMaxChunkSizeLine ? Step::Bad : Step::More;
        if (end > kMaxChunkSizeLine) return Step::Bad;
        const std::string_view digits = trimmed(rest.substr(0, std::min(end, rest.find(';'))));
        // Fifteen hex digits make at most 60 bits, so the size cannot overflow. `1a;x=1` loses its
        // extension and gives 26.
        if (digits.empty() || digits.size() > 15) return Step::Bad;
        std::size_t size = 0;
        for (const char c : digits) {
          if (!std::isxdigit(static_cast<unsigned char>(c))) return Step::Bad;
          size = size * 16 + static_cast<std::size_t>(std::isdigit(static_cast<unsigned char>(c))
                                                          ? c - '0'
                                                          : (c | 0x20) - 'a' + 10);
        }
        used += end + 2;
        // Judged on the declared size, before any of the chunk is taken. With a limit of 100 and
        // 90 bytes decoded, a chunk of 10 passes and one of 11 does not; the inner `min` keeps the
        // subtraction from wrapping below zero.
        if (size > bounds_.maxBodyBytes - std::min(out.size(), bounds_.maxBodyBytes))
          return Step::TooLarge;
        left_ = size;
        state_ = size == 0 ? State::Trailer : State::Data;
        break;
      }
      case State::Data: {
        const std::size_t n = std::min(left_, rest.size());
        out.append(rest.substr(0, n));
        used += n;
        left_ -= n;
        if (left_ == 0) state_ = State::DataEnd;
        break;
      }
      case State::DataEnd:
        // The line end may come split between two reads; nothing is used until both bytes are
        // here.
        if (rest.size() < 2) return Step::More;
        if (rest.substr(0, 2) != kLineEnd) return Step::Bad;
        used += 2;
        state_ = State::Size;
        break;
      case State::Trailer: {
        const std::size_t end = rest.find(kLineEnd);
        const std::size_t seen = end == std::string_view::npos ? rest.size() : end + 2;
        // An unfinished line is checked with what has come of it but not added to the count, since
        // its bytes will be given again. Trailers are dropped: none reaches `out`.
        if (trailerBytes_ + seen > bounds_.maxHeadBytes) return Step::Bad;
        if (end == std::string_view::npos) return Step::More;
        used += seen;
        trailerBytes_ += seen;
        if (end == 0) {
          state_ = State::Done;
        } else if (++trailers_ > bounds_.maxHeaders) {
          return Step::Bad;
        }
        break;
      }
      case State::Done:
        return Step::Done;
    }
  }
  return Step::More;
}

}  // namespace board
