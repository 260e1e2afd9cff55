// The board behind nginx as the package's site file sets it up: a real nginx on loopback from a
// throwaway folder, TLS with a certificate made for the test, in front of the board program.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board_child.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCapAddressSpace = false;  // ASan reserves terabytes of address space
#else
constexpr bool kCapAddressSpace = true;
#endif
constexpr long long kAddressSpaceCap = 1LL << 30;
constexpr int kSlowConnections = 200;

std::string nginxProgram() {
  for (const char* place : {"/usr/sbin/nginx", "/usr/bin/nginx"}) {
    if (::access(place, X_OK) == 0) return place;
  }
  return "";
}

// `count` ports free on 127.0.0.1 a moment ago, each another: all held until all are found.
std::vector<int> freePorts(int count) {
  std::vector<int> fds, ports;
  for (int i = 0; i < count; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    fds.push_back(fd);
    ports.push_back(ntohs(a.sin_port));
  }
  for (const int fd : fds) ::close(fd);
  return ports;
}

// A connection to 127.0.0.1:`port` from the loopback address `from`, or -1.
int connectFrom(const std::string& from, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  ::inet_pton(AF_INET, from.c_str(), &source.sin_addr);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<std::uint16_t>(port));
  target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// What a command printed, and its status.
std::pair<int, std::string> run(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// `text` with each of `from` replaced, every one required to be there: a site file changed in
// shape fails the test rather than leave a line unreplaced.
std::string replaced(std::string text,
                     const std::vector<std::pair<std::string, std::string>>& from) {
  for (const auto& [was, becomes] : from) {
    const std::size_t at = text.find(was);
    if (at == std::string::npos) throw std::runtime_error("the site file has no " + was);
    text.replace(at, was.size(), becomes);
  }
  return text;
}

// nginx from a folder of its own, stopped (its workers too) however the test ends.
class Nginx {
 public:
  Nginx(const fs::path& root, const std::string& program)
      : child_({program, "-p", root.string() + "/", "-c", (root / "nginx.conf").string(), "-e",
                (root / "error.log").string(), "-g",
                "daemon off; pid " + (root / "nginx.pid").string() + ";"}) {}
  ~Nginx() {
    child_.signal(SIGTERM);  // the master stops its workers, then itself
    child_.exitStatus();
  }
  bool running() {
    return ::kill(child_.pid(), 0) == 0 && ::waitpid(child_.pid(), nullptr, WNOHANG) == 0;
  }

 private:
  BoardChild child_;
};

class BehindNginx : public ::testing::Test {
 protected:
  void SetUp() override {
    nginx_ = nginxProgram();
    if (nginx_.empty()) GTEST_SKIP() << "nginx is not installed (apt-get install nginx)";
    root_ = std::make_unique<TempDir>();
    const fs::path root = root_->path();
    // nginx's workers run as another user when it starts as root: they read and write here.
    fs::permissions(root, fs::perms::all);
    const auto [made, why] =
        run("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "
            "/CN=localhost -addext subjectAltName=DNS:localhost -keyout " +
            (root / "key.pem").string() + " -out " + (root / "cert.pem").string() + " 2>&1");
    ASSERT_EQ(made, 0) << why;

    std::vector<std::string> args;
    if (kCapAddressSpace)
      args = {"/usr/bin/prlimit", "--as=" + std::to_string(kAddressSpaceCap), "--"};
    args.insert(args.end(), {MOLDRAKE_BOARD_PROGRAM, "--listen", "127.0.0.1:0", "--db",
                             "sqlite:" + (root / "board.db").string(), "--data",
                             (sourceDir() / "data").string(), "--trusted-proxy", "127.0.0.1",
                             "--burst", "2", "--rate", "1"});
    board_ = std::make_unique<BoardChild>(args);
    const int boardPort = board_->port();
    ASSERT_GT(boardPort, 0) << board_->errorsSoFar();

    const std::vector<int> ports = freePorts(3);
    tlsPort_ = ports[0];
    plainPort_ = ports[1];
    const int redirectPort = ports[2];
    std::ifstream in(sourceDir() / "dist/nginx/moldrake-board");
    std::stringstream site;
    site << in.rdbuf();
    // Loopback ports of the test's own, its certificate, and a plain listener beside TLS for the
    // test's raw slow clients.
    std::ofstream(root / "site.conf") << replaced(
        site.str(),
        {{"listen 80;", "listen 127.0.0.1:" + std::to_string(redirectPort) + ";"},
         {"listen [::]:80;", ""},
         {"listen 443 ssl http2;",
          "listen 127.0.0.1:" + std::to_string(tlsPort_) +
              " ssl http2;\n    listen 127.0.0.1:" + std::to_string(plainPort_) + ";"},
         {"listen [::]:443 ssl http2;", ""},
         {"/etc/ssl/certs/moldrake-board.pem", (root / "cert.pem").string()},
         {"/etc/ssl/private/moldrake-board.key", (root / "key.pem").string()},
         {"server 127.0.0.1:8270;", "server 127.0.0.1:" + std::to_string(boardPort) + ";"}});
    std::ofstream(root / "nginx.conf")
        << "worker_processes 1;\nevents { worker_connections 1024; }\nhttp {\n"
        << "  access_log " << (root / "access.log").string() << ";\n"
        << "  client_body_temp_path " << (root / "body").string() << ";\n"
        << "  proxy_temp_path " << (root / "proxy").string() << ";\n"
        << "  fastcgi_temp_path " << (root / "fastcgi").string() << ";\n"
        << "  uwsgi_temp_path " << (root / "uwsgi").string() << ";\n"
        << "  scgi_temp_path " << (root / "scgi").string() << ";\n"
        << "  include " << (root / "site.conf").string() << ";\n}\n";
    const auto [valid, said] =
        run(nginx_ + " -t -p " + root.string() + "/ -c " + (root / "nginx.conf").string() + " -e " +
            (root / "error.log").string() + " -g 'pid " + (root / "t.pid").string() + ";' 2>&1");
    ASSERT_EQ(valid, 0) << said;
    proxy_ = std::make_unique<Nginx>(root, nginx_);
    // Listening once a connection is taken: waited on, with the process still there.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      const int fd = connectFrom("127.0.0.1", plainPort_);
      if (fd >= 0) {
        ::close(fd);
        break;
      }
      ASSERT_TRUE(proxy_->running()) << readFileBytes(root / "error.log");
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "nginx never listened";
      std::this_thread::yield();
    }
  }

  // The README's upload, from the loopback address `from`, over TLS with the test's certificate.
  std::pair<int, std::string> upload(const std::string& from, const std::string& extra = "") {
    const fs::path root = root_->path();
    const std::string url = "https://localhost:" + std::to_string(tlsPort_) + "/api/tapes";
    return run("cd " + (sourceDir() / "tests/demos/tapes").string() +
               " && curl -s --max-time 60 --interface " + from + " --cacert " +
               (root / "cert.pem").string() + " --resolve localhost:" + std::to_string(tlsPort_) +
               ":127.0.0.1 " + extra + " -w '\\n%{http_code}' --data-binary @game207.mdr " + url);
  }

  std::string nginx_;
  std::unique_ptr<TempDir> root_;
  std::unique_ptr<BoardChild> board_;
  std::unique_ptr<Nginx> proxy_;
  int tlsPort_ = 0, plainPort_ = 0;
};

// The answer's status, which upload() prints on the last line.
std::string statusOf(const std::pair<int, std::string>& answer) {
  return answer.second.substr(answer.second.rfind('\n') + 1);
}

TEST_F(BehindNginx, TheReadmesUploadWorksAndTheRateSeesEachClientApart) {
  const auto first = upload("127.0.0.2");
  ASSERT_EQ(first.first, 0) << first.second;
  EXPECT_EQ(statusOf(first), "201") << first.second;
  const nlohmann::json runs =
      nlohmann::json::parse(first.second.substr(0, first.second.rfind('\n')), nullptr, false);
  ASSERT_TRUE(runs.is_object()) << first.second;
  EXPECT_GE(runs["runs"].size(), 1u);
  // The same tape again is stored already (200), and then past this client's burst of two: the
  // board's own refusal, not nginx's, even when the client claims another address.
  EXPECT_EQ(statusOf(upload("127.0.0.2")), "200");
  const auto past = upload("127.0.0.2", "-H 'X-Forwarded-For: 198.51.100.1'");
  EXPECT_EQ(statusOf(past), "429") << past.second;
  EXPECT_NE(past.second.find("too many tapes from this address"), std::string::npos) << past.second;
  // Another client behind the same proxy has its own bucket, whatever address it claims.
  EXPECT_EQ(statusOf(upload("127.0.0.3", "-H 'X-Forwarded-For: 127.0.0.2'")), "200");
  // The board's log names the clients, not the proxy.
  ASSERT_TRUE(board_->waitFor(true, "127.0.0.3 POST /api/tapes 200")) << board_->errorsSoFar();
  EXPECT_NE(board_->errText.find("127.0.0.2 POST /api/tapes 429"), std::string::npos);
}

TEST_F(BehindNginx, SlowClientsOfNginxLeaveProbesAnswered) {
  // Half send a head that never ends, half a head and a part of a tape's body; from twenty
  // addresses, so that each stays within the site's connections an address.
  std::vector<int> slow;
  for (int i = 0; i < kSlowConnections; ++i) {
    const int fd = connectFrom("127.0.1." + std::to_string(1 + i % 20), plainPort_);
    ASSERT_GE(fd, 0) << i << ": " << std::strerror(errno);
    const std::string part =
        i % 2 ? "GET /api/board HTTP/1.1\r\nHost: a\r\nX-Slow: "
              : "POST /api/tapes HTTP/1.1\r\nHost: a\r\nContent-Length: 100000\r\n\r\nMDR";
    ::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
    slow.push_back(fd);
  }
  httplib::Client client("127.0.0.1", plainPort_);
  client.set_read_timeout(5, 0);
  std::chrono::duration<double> slowest{0};
  for (int probe = 0; probe < 20; ++probe) {
    const auto began = std::chrono::steady_clock::now();
    const httplib::Result r = client.Get(probe % 2 ? "/api/board" : "/healthz");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    slowest = std::max(slowest, took);
    ASSERT_TRUE(r) << probe;
    EXPECT_EQ(r->status, 200) << probe;
    EXPECT_LT(took, std::chrono::seconds(1)) << probe;
  }
  std::printf("slowest of 20 probes beside %d slow clients: %.1f ms\n", kSlowConnections,
              slowest.count() * 1000);
  for (const int fd : slow) ::close(fd);
  // nginx kept them all: the board saw none of their requests, so no line of a cut-off one.
  EXPECT_TRUE(board_->waitFor(true, "GET /api/board 200"));
  EXPECT_EQ(board_->errorsSoFar().find(" 408 "), std::string::npos) << board_->errText;
  // /metrics is for the machine itself, which the probes' address is.
  const httplib::Result metrics = client.Get("/metrics");
  ASSERT_TRUE(metrics);
  EXPECT_EQ(metrics->status, 200);
}

}  // namespace
