#pragma once

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/reply.h"
#include "board/request_framing.h"

namespace board {

struct GateSettings {
  RequestBounds bounds;
  int requestSeconds = 10;   // for a whole request, head and body, from its first byte
  int silenceSeconds = 10;   // with not one byte meanwhile
  int idleSeconds = 5;       // a connection kept open between requests, or before its first
  int writeSeconds = 10;     // for a whole answer
  std::size_t maxIdle = 64;  // past these, the connection idle longest is closed
  std::size_t maxConnections = 1024;
  std::size_t maxBufferedBytes = std::size_t{64} << 20;  // of requests read and not yet answered
  std::size_t maxRequestsPerConnection = 100;
  std::size_t threads = 8;  // answering requests read whole
};

// The board's side of each connection, in front of the HTTP library. The library gives a thread
// to a connection for as long as its bytes trickle in, and bounds neither a head's size nor a
// request's time; so one thread here reads every connection's requests at once, within the
// bounds, and only a request read whole (its body decoded, its framing checked) goes to a thread
// to be answered. Requests on one connection are answered in the order they came.
class HttpGate {
 public:
  // Answers the request on `request` (read back as one plain request, its body framed by one
  // Content-Length) through the library; false when the connection is to be closed.
  using Answer = std::function<bool(httplib::Stream& request, bool closeAfter, bool& clientCloses)>;
  // A request refused before it reached the routes: what is known of it by then.
  struct Refused {
    int status = 0;
    std::string reason;
    std::string method, target;  // empty when the request line was not read
    std::string head;            // the head as read so far, for its headers
    std::string peer;            // the TCP peer's address
    double milliseconds = 0;     // since the request's first byte
  };
  // The answer to a request refused before it reached the routes.
  using Refusal = std::function<Reply(const Refused& request)>;

  HttpGate(GateSettings settings, Answer answer, Refusal refusal,
           std::vector<std::pair<std::string, std::string>> everyAnswersHeaders);
  ~HttpGate();
  HttpGate(const HttpGate&) = delete;
  HttpGate& operator=(const HttpGate&) = delete;

  // Takes an accepted connection's socket, to read, answer and close. Safe from any thread.
  void admit(int socket);
  // Reads no more; answers the requests read whole already, then closes every connection.
  void drain();

 private:
  struct Loop;
  std::unique_ptr<Loop> loop_;
};

}  // namespace board
