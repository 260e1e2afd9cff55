#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace board {

// The bounds on a request the board reads before any of it reaches a route.
struct RequestBounds {
  std::size_t maxHeadBytes = 16 * 1024;  // the request line and every header, with their line ends
  std::size_t maxHeaders = 64;
  std::size_t maxBodyBytes = std::size_t{1} << 20;
};

// How a request's body is framed once its head is read, and what the head becomes for the routes:
// the same request line and headers, less the framing (Content-Length, Transfer-Encoding, Expect),
// with one Content-Length of the body as it will be handed on.
struct RequestFraming {
  enum class Body { None, Length, Chunked };
  int refusal = 0;     // an HTTP status when the request is refused before its body is read; else 0
  std::string reason;  // why, in plain words, with a refusal
  Body body = Body::None;
  std::size_t length = 0;  // with Body::Length
  bool expectsContinue = false;
  std::string method, target;
  std::string head;  // the head for the routes, to be followed by "Content-Length: N\r\n\r\n"
};

// Where the head in `buffer` ends (past its empty line), or nullopt while it has not come yet.
std::optional<std::size_t> headEnd(std::string_view buffer);

// Reads a complete head (up to and with its empty line) within `bounds`. A head that frames its
// body two ways, or in a way a proxy in front could read otherwise, is refused: the bytes after it
// would be read as another request by one of the two.
RequestFraming frameRequest(std::string_view head, const RequestBounds& bounds);

// A chunked body, decoded as its bytes come, never holding more than `maxBytes` of it.
class ChunkedBody {
 public:
  enum class Step { More, Done, Bad, TooLarge };
  explicit ChunkedBody(const RequestBounds& bounds) : bounds_(bounds) {}

  // Decodes what it can from the front of `in`, appending the body's bytes to `out`; `used` is
  // how much of `in` it took. Past Done, what is left in `in` is the next request's.
  Step feed(std::string_view in, std::size_t& used, std::string& out);

 private:
  enum class State { Size, Data, DataEnd, Trailer, Done };
  RequestBounds bounds_;
  State state_ = State::Size;
  std::size_t left_ = 0;          // of the chunk under way
  std::size_t trailerBytes_ = 0;  // the trailers count with the head's bounds
  std::size_t trailers_ = 0;
};

}  // namespace board
