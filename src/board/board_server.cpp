#include "board/board_server.h"

#include <httplib.h>

#include <chrono>
#include <thread>

#include "board/board_json.h"
#include "board/board_queries.h"

namespace board {

namespace {

// The HTTP threads: enough for every verifier and every queued tape to have its request held,
// and more for the board's readers meanwhile.
constexpr std::size_t kReaderThreads = 8;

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
    case 413:
      return "the body is too large";
    case 414:
      return "the address is too long";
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
        submit(store, pool, limiter, settings.submit) {}

  BoardStore& store;
  ServerSettings settings;
  VerifierPool pool;
  RateLimiter limiter;
  SubmitHandler submit;
  httplib::Server http;
};

BoardServer::BoardServer(BoardStore& store, VerifierPool::Verifier verifier,
                         ServerSettings settings) {
  if (!settings.unixClock) settings.unixClock = systemUnixSeconds;
  parts_ = std::make_unique<Parts>(store, std::move(verifier), std::move(settings));
  Parts& p = *parts_;
  const ServerSettings& s = p.settings;
  httplib::Server& http = p.http;

  constexpr time_t kKeepAliveSeconds = 1;
  const std::size_t threads = std::max<std::size_t>(s.workers, 1) + s.queue + kReaderThreads;
  http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  http.set_tcp_nodelay(true);  // an answer is one small write: no waiting to fill a packet
  http.set_payload_max_length(s.submit.maxTapeBytes);
  http.set_read_timeout(s.readTimeoutSeconds, 0);
  http.set_write_timeout(s.writeTimeoutSeconds, 0);
  // An idle kept-alive connection holds one of the threads, and holds a stop back, until this runs
  // out: a second keeps both short, and a browser simply opens a new connection.
  http.set_keep_alive_timeout(kKeepAliveSeconds);
  // Any page may read the board and send a tape: nothing here rests on who asks.
  http.set_default_headers({{"Access-Control-Allow-Origin", "*"}});
  if (!s.webDir.empty()) http.set_mount_point("/", s.webDir);

  http.Post("/api/tapes", [&p](const httplib::Request& req, httplib::Response& res) {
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
  if (port == 0) return parts_->http.bind_to_any_port(host);
  return parts_->http.bind_to_port(host, port) ? port : -1;
}

void BoardServer::run() {
  parts_->http.listen_after_bind();
}

void BoardServer::stop() {
  parts_->http.stop();
}

bool BoardServer::running() const {
  return parts_->http.is_running();
}

}  // namespace board
