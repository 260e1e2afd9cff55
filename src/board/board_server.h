#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "board/board_page.h"
#include "board/board_store.h"
#include "board/client_address.h"
#include "board/rate_limiter.h"
#include "board/request_log.h"
#include "board/submit_handler.h"
#include "board/verifier_pool.h"

namespace board {

struct ServerSettings {
  SubmitPolicy submit;
  RateLimiter::Settings rate;
  std::size_t workers = 1;
  std::size_t queue = 16;               // tapes waiting for a worker, past those being verified
  int readTimeoutSeconds = 10;          // a client that sends nothing for this long is cut off
  int requestTimeoutSeconds = 10;       // and one whose request, head and body, takes longer
  int writeTimeoutSeconds = 10;         // for a whole answer
  int keepAliveSeconds = 5;             // a connection kept open between requests
  std::size_t maxIdleConnections = 64;  // kept open between requests; past them the oldest closes
  PageLinks links;
  std::string webDir;  // the game's page served at / from this folder; empty: none
  // The time of day as Unix seconds; the tests set their own.
  std::function<std::int64_t()> unixClock;
  // The proxies whose X-Forwarded-For names the client (for its rate and the logs).
  TrustedProxies trustedProxies;
  // Where each request's line goes (standard error when unset).
  LogSink log;
  // GET /healthz's probe of the database, throwing StoreUnavailable; unset: a read of the store.
  std::function<void()> storeProbe;
};

// The board's HTTP server: the routes of the API, the board's page and, with a web folder, the
// game's page, on one address; with its health and its metrics for whoever runs it, and a line
// on the log for every request.
class BoardServer {
 public:
  BoardServer(BoardStore& store, VerifierPool::Verifier verifier, ServerSettings settings);
  ~BoardServer();
  BoardServer(const BoardServer&) = delete;
  BoardServer& operator=(const BoardServer&) = delete;

  // Binds `host`:`port` (port 0: any free one) for this server alone; the port bound, or -1 when
  // it cannot be bound (errno says why).
  int bind(const std::string& host, int port);
  // Answers requests until stop(); the requests under way are answered before it returns.
  void run();
  // Safe from any thread, before or during run().
  void stop();
  bool running() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace board
