#include "board/board_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "board/board_json.h"
#include "board/board_metrics.h"
#include "board/board_queries.h"
#include "board/http_gate.h"
#include "board/observed_store.h"

namespace board {

namespace {

// The HTTP threads: enough for every verifier and every queued tape to have its request held,
// and more for the board's readers meanwhile.
constexpr std::size_t kReaderThreads = 8;
// Connections waiting to be accepted: the library's own five are gone in a moment's burst.
constexpr int kListenBacklog = 512;
// A tape's route, whose refusals say how a tape is sent.
constexpr const char* kTapesPath = "/api/tapes";

// The headers of every answer, the gate's refusals' too. Any page may read the board and send a
// tape: nothing here rests on who asks. An answer is never to be read as another type than it
// says (a stored tape is the sender's bytes).
const std::vector<std::pair<std::string, std::string>>& everyAnswersHeaders() {
  static const std::vector<std::pair<std::string, std::string>> headers = {
      {"Access-Control-Allow-Origin", "*"}, {"X-Content-Type-Options", "nosniff"}};
  return headers;
}

// The methods each of the API's addresses takes, for a 405's Allow; other addresses are the
// page's files, or nothing.
const char* allowedMethods(const std::string& path) {
  if (path == kTapesPath) return "POST, OPTIONS";
  if (path == "/api/board" || path == "/board" || path == "/healthz" || path == "/metrics" ||
      path.rfind("/api/tapes/", 0) == 0)
    return "GET, HEAD, OPTIONS";
  return nullptr;
}

bool allows(const std::string& allowed, const std::string& method) {
  return (", " + allowed + ",").find(", " + method + ",") != std::string::npos;
}

// The library's server with every connection handed to the gate, which reads its requests within
// the board's bounds; the library answers each one read whole.
class GatedServer : public httplib::Server {
 public:
  void gateWith(HttpGate& gate) { gate_ = &gate; }
  bool answer(httplib::Stream& request, bool closeAfter, bool& clientCloses) {
    return process_request(request, closeAfter, clientCloses, nullptr);
  }
  // The library listens with a backlog of 5; listening again on the same socket sets the board's.
  void widenBacklog() { ::listen(svr_sock_, kListenBacklog); }

 private:
  bool process_and_close_socket(socket_t sock) override {
    gate_->admit(sock);
    return true;
  }
  HttpGate* gate_ = nullptr;
};

// The library's accepting thread hands each connection straight on: the gate takes it at once.
class HandOnAtOnce : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

// Without the library's SO_REUSEPORT: a second board on a port in use fails to start instead of
// sharing its connections. SO_REUSEADDR lets a board start again while its old connections close.
void bindAlone(socket_t sock) {
  const int yes = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

void send(httplib::Response& res, const Reply& reply) {
  res.status = reply.status;
  for (const auto& [name, value] : reply.headers) res.set_header(name, value);
  res.set_content(reply.body, reply.contentType);
}

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::int64_t unixMillisNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// When the request this thread answers was handed to it, for its log line.
thread_local std::chrono::steady_clock::time_point answerBegan;

// A digest no tape has: the read that stands in for a probe of the store.
constexpr const char* kNoTape = "health";

std::int64_t systemUnixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

const char* reasonOf(int status) {
  switch (status) {
    case 400:
      return "the request is not one this server takes";
    case 404:
      return "nothing here";
    case 405:
      return "not a method this address takes";
    case 411:
      return "a body needs its Content-Length";
    case 413:
      return "the body is too large";
    case 414:
      return "the address is too long";
    case 415:
      return "not a body this address takes";
    default:
      return "the request failed";
  }
}

}  // namespace

struct BoardServer::Parts {
  Parts(BoardStore& s, VerifierPool::Verifier verifier, ServerSettings settings_)
      : store(s, metrics),
        settings(std::move(settings_)),
        pool(timed(std::move(verifier)), settings.workers, settings.queue),
        limiter(settings.rate),
        submit(store, pool, limiter, settings.submit, &metrics),
        gate(gateSettings(settings), answerer(), refusal(), everyAnswersHeaders()) {
    if (!settings.log) settings.log = writeToStandardError;
    http.gateWith(gate);
  }

  static GateSettings gateSettings(const ServerSettings& s) {
    GateSettings g;
    g.bounds.maxBodyBytes = s.submit.maxTapeBytes;
    g.requestSeconds = s.requestTimeoutSeconds;
    g.silenceSeconds = s.readTimeoutSeconds;
    g.writeSeconds = s.writeTimeoutSeconds;
    g.idleSeconds = s.keepAliveSeconds;
    g.maxIdle = s.maxIdleConnections;
    g.threads = std::max<std::size_t>(s.workers, 1) + s.queue + kReaderThreads;
    return g;
  }
  VerifierPool::Verifier timed(VerifierPool::Verifier verifier) {
    return [this, verifier = std::move(verifier)](std::string_view tape) {
      const auto began = std::chrono::steady_clock::now();
      verify::Verdict verdict = verifier(tape);
      metrics.observeVerification(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
      return verdict;
    };
  }
  HttpGate::Answer answerer() {
    return [this](httplib::Stream& request, bool closeAfter, bool& clientCloses) {
      requestNote() = {};
      answerBegan = std::chrono::steady_clock::now();
      return http.answer(request, closeAfter, clientCloses);
    };
  }
  HttpGate::Refusal refusal() {
    return [this](const HttpGate::Refused& r) {
      const Reply reply = r.status == 413 && r.target == kTapesPath
                              ? tooLargeReply(settings.submit.maxTapeBytes)
                              : Reply{r.status, "application/json", errorBody(r.reason), {}};
      LoggedRequest logged{unixMillisNow(),
                           clientAddress(r.peer, forwardedForIn(r.head), settings.trustedProxies),
                           r.method.empty() ? "-" : r.method,
                           r.target.empty() ? "-" : r.target,
                           reply.status,
                           reply.body.size(),
                           r.milliseconds};
      const std::string path = r.target.substr(0, r.target.find('?'));
      record(logged, routeOf(path, !settings.webDir.empty()));
      return reply;
    };
  }
  // The client a request came from, as the rate and the log see it.
  std::string clientOf(const httplib::Request& req) const {
    std::string forwarded;
    const std::size_t headers = req.get_header_value_count("X-Forwarded-For");
    for (std::size_t i = 0; i < headers; ++i) {
      if (i) forwarded += ',';
      forwarded += req.get_header_value("X-Forwarded-For", i);
    }
    return clientAddress(req.remote_addr, forwarded, settings.trustedProxies);
  }
  void logAnswer(const httplib::Request& req, const httplib::Response& res) {
    const double millis =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - answerBegan)
            .count();
    record({unixMillisNow(), clientOf(req), req.method, req.target, res.status,
            req.method == "HEAD" ? 0 : res.body.size(), millis},
           routeOf(req.path, !settings.webDir.empty()));
  }
  // The request's line, a line with the cause of a failure, and its count.
  void record(const LoggedRequest& logged, const std::string& route) {
    settings.log(requestLine(logged));
    if (logged.status >= 500) settings.log(causeLine(logged, requestNote()));
    metrics.countRequest(route, logged.status);
  }
  // 200 while the database takes a write (or, without a probe, answers a read); else 503 with
  // the kind of its failure, its words left to the log.
  Reply health() {
    try {
      if (settings.storeProbe) {
        try {
          settings.storeProbe();
        } catch (const StoreUnavailable& failure) {
          store.noteFailure(failure);
          throw;
        }
      } else {
        store.runsOfTape(kNoTape);
      }
    } catch (const StoreUnavailable&) {
      Reply reply{503,
                  "application/json",
                  errorBody(std::string("the board's database is unavailable: ") +
                            faultName(requestNote().fault)),
                  {{"Retry-After", std::to_string(settings.submit.busyRetrySeconds)}}};
      reply.headers.emplace_back("Cache-Control", "no-store");
      return reply;
    }
    return Reply{200, "application/json", "{\"status\":\"ok\"}", {{"Cache-Control", "no-store"}}};
  }

  BoardMetrics metrics;  // first: the store and the pool count into it
  ObservedStore store;
  ServerSettings settings;
  VerifierPool pool;
  RateLimiter limiter;
  SubmitHandler submit;
  GatedServer http;
  HttpGate gate;  // after the server, so that it ends first: its threads answer through it
};

BoardServer::BoardServer(BoardStore& store, VerifierPool::Verifier verifier,
                         ServerSettings settings) {
  if (!settings.unixClock) settings.unixClock = systemUnixSeconds;
  parts_ = std::make_unique<Parts>(store, std::move(verifier), std::move(settings));
  Parts& p = *parts_;
  const ServerSettings& s = p.settings;
  httplib::Server& http = p.http;

  http.new_task_queue = [] { return new HandOnAtOnce; };
  http.set_socket_options(bindAlone);
  // The gate has read each body whole within the limit already; this is a second fence.
  http.set_payload_max_length(s.submit.maxTapeBytes);
  http.set_default_headers(
      httplib::Headers(everyAnswersHeaders().begin(), everyAnswersHeaders().end()));
  if (!s.webDir.empty()) http.set_mount_point("/", s.webDir);

  http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    const char* allowed = allowedMethods(req.path);
    if (allowed && !allows(allowed, req.method)) {
      res.status = 405;
      res.set_header("Allow", allowed);
      res.set_content(errorBody("not a method this address takes"), "application/json");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.path == kTapesPath &&
        req.get_header_value("Content-Type").rfind("multipart/form-data", 0) == 0) {
      res.status = 415;
      res.set_content(errorBody("a tape is sent as the request's body itself, not in a form: "
                                "curl --data-binary @game.mdr URL"),
                      "application/json");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  http.Post(kTapesPath, [&p](const httplib::Request& req, httplib::Response& res) {
    send(res,
         p.submit.handle({p.clientOf(req), req.body, p.settings.unixClock(), steadySeconds()}));
  });
  http.Get("/healthz",
           [&p](const httplib::Request&, httplib::Response& res) { send(res, p.health()); });
  http.Get("/metrics", [&p](const httplib::Request&, httplib::Response& res) {
    send(res, Reply{200,
                    "text/plain; version=0.0.4; charset=utf-8",
                    p.metrics.text(p.pool.waiting(), p.pool.busyWorkers()),
                    {{"Cache-Control", "no-store"}}});
  });
  http.Get("/api/board", [&p](const httplib::Request& req, httplib::Response& res) {
    send(res, boardReply(p.store, req.params, p.settings.unixClock()));
  });
  http.Get("/api/tapes/(.*)", [&p](const httplib::Request& req, httplib::Response& res) {
    send(res, tapeReply(p.store, req.matches[1]));
  });
  http.Get("/board", [&p](const httplib::Request&, httplib::Response& res) {
    send(res, boardPageReply(p.store, p.settings.links, p.settings.unixClock()));
  });
  http.Options(".*", [](const httplib::Request&, httplib::Response& res) {
    res.status = 204;
    res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    res.set_header("Access-Control-Allow-Headers", "Content-Type");
    res.set_header("Access-Control-Max-Age", "86400");
  });
  // The library's own refusals (too large, no such route) answer in JSON like the rest.
  http.set_error_handler([&p](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty()) return;
    if (res.status == 413 && req.path == "/api/tapes") {
      send(res, tooLargeReply(p.settings.submit.maxTapeBytes));
      return;
    }
    res.set_content(errorBody(reasonOf(res.status)), "application/json");
  });
  http.set_logger(
      [&p](const httplib::Request& req, const httplib::Response& res) { p.logAnswer(req, res); });
}

BoardServer::~BoardServer() {
  stop();
}

int BoardServer::bind(const std::string& host, int port) {
  GatedServer& http = parts_->http;
  const int bound =
      port == 0 ? http.bind_to_any_port(host) : (http.bind_to_port(host, port) ? port : -1);
  if (bound > 0) http.widenBacklog();
  return bound;
}

void BoardServer::run() {
  parts_->http.listen_after_bind();
  // The library has stopped accepting; the requests read whole are answered before this returns.
  parts_->gate.drain();
}

void BoardServer::stop() {
  parts_->http.stop();
}

bool BoardServer::running() const {
  return parts_->http.is_running();
}

}  // namespace board
