#include "board/board_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "board/board_json.h"
#include "board/board_queries.h"
#include "board/http_gate.h"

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
  if (path == "/api/board" || path == "/board" || path.rfind("/api/tapes/", 0) == 0)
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
      : store(s),
        settings(std::move(settings_)),
        pool(std::move(verifier), settings.workers, settings.queue),
        limiter(settings.rate),
        submit(store, pool, limiter, settings.submit),
        gate(gateSettings(settings), answerer(), refusal(settings.submit.maxTapeBytes),
             everyAnswersHeaders()) {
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
  HttpGate::Answer answerer() {
    return [this](httplib::Stream& request, bool closeAfter, bool& clientCloses) {
      return http.answer(request, closeAfter, clientCloses);
    };
  }
  static HttpGate::Refusal refusal(std::size_t maxTapeBytes) {
    return [maxTapeBytes](int status, const std::string& reason, const std::string& target) {
      if (status == 413 && target == kTapesPath) return tooLargeReply(maxTapeBytes);
      return Reply{status, "application/json", errorBody(reason), {}};
    };
  }

  BoardStore& store;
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
         p.submit.handle({req.remote_addr, req.body, p.settings.unixClock(), steadySeconds()}));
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
