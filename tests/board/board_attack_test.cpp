// The board program attacked from one address, as a child under a cap on its memory: a body that
// unpacks a thousandfold, a chunked body without end, a head of endless headers. Each is refused
// early, the board's peak memory stays near where it began, and another client is answered
// meanwhile. Also the README's own upload, byte for byte.
#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "board_child.h"
#include "raw_connection.h"
#include "support/tape_fixtures.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// An ASan build reserves terabytes of address space: there the peak resident memory is the
// only bound.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCapAddressSpace = false;
#else
constexpr bool kCapAddressSpace = true;
#endif
constexpr long long kAddressSpaceCap = 1LL << 30;
// How far the board's peak resident memory may rise under an attack: a few bodies' worth.
constexpr long long kPeakRiseBytes = 48LL << 20;

long long peakResidentBytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  }
  return -1;
}

class CappedBoard {
 public:
  CappedBoard() : child_(arguments(folder_.path())) {
    port_ = child_.port();
    if (port_ <= 0) throw std::runtime_error("the board never listened: " + child_.errorsSoFar());
  }
  int port() const { return port_; }
  long long peak() const { return peakResidentBytes(child_.pid()); }
  // A GET from another client: answered 200, within a second.
  void probe() const {
    const auto start = std::chrono::steady_clock::now();
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(30, 0);
    const httplib::Result r = client.Get("/api/board");
    EXPECT_TRUE(r && r->status == 200);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  }

 private:
  static std::vector<std::string> arguments(const fs::path& folder) {
    std::vector<std::string> args;
    if (kCapAddressSpace)
      args = {"/usr/bin/prlimit", "--as=" + std::to_string(kAddressSpaceCap), "--"};
    args.insert(args.end(), {MOLDRAKE_BOARD_PROGRAM, "--listen", "127.0.0.1:0", "--db",
                             "sqlite:" + (folder / "board.db").string(), "--data",
                             (sourceDir() / "data").string(), "--workers", "2", "--queue", "4"});
    return args;
  }
  TempDir folder_;
  BoardChild child_;
  int port_ = 0;
};

// Sends `head`, then the pieces `next` makes until it makes none, `most` bytes in all or the
// board closes; what the board answered meanwhile.
std::string attack(int port, const std::string& head, const std::function<std::string()>& next,
                   std::size_t most) {
  const int fd = connectTo(port);
  if (fd < 0) return "";
  std::string out = head, answer;
  std::size_t sent = 0;
  bool sending = true;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    if (sending && out.empty()) {
      out = sent < most ? next() : "";
      sending = !out.empty();
    }
    pollfd p{fd, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    if (p.revents & POLLIN) {
      char buffer[4096];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(n));
    } else if (p.revents & POLLOUT) {
      const ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0) break;
      out.erase(0, static_cast<std::size_t>(n));
      sent += static_cast<std::size_t>(n);
    } else {
      break;
    }
  }
  ::close(fd);
  return answer;
}

// 256 MiB of zeros, gzipped: some 256 KB.
std::string gzippedZeros() {
  z_stream z{};
  deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::vector<unsigned char> zeros(1 << 20, 0), packed(1 << 20);
  std::string out;
  for (int mb = 0; mb < 256; ++mb) {
    z.next_in = zeros.data();
    z.avail_in = static_cast<uInt>(zeros.size());
    do {
      z.next_out = packed.data();
      z.avail_out = static_cast<uInt>(packed.size());
      deflate(&z, mb == 255 ? Z_FINISH : Z_NO_FLUSH);
      out.append(reinterpret_cast<char*>(packed.data()), packed.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

struct Attack {
  const char* what;
  std::string head;
  std::function<std::function<std::string()>()> pieces;  // a fresh maker of the pieces
  std::size_t most;
  int status;
};

TEST(BoardAttack, EachIsRefusedEarlyAndTheBoardStaysSmallAndAnswersOthers) {
  const std::string bomb = gzippedZeros();
  const Attack attacks[] = {
      {"a gzip bomb",
       "POST /api/tapes HTTP/1.1\r\nHost: b\r\nContent-Encoding: gzip\r\nContent-Length: " +
           std::to_string(bomb.size()) + "\r\n\r\n",
       [&bomb] {
         return [&bomb, done = false]() mutable { return std::exchange(done, true) ? "" : bomb; };
       },
       bomb.size(), 415},
      {"a chunked body without end",
       "POST /api/tapes HTTP/1.1\r\nHost: b\r\nTransfer-Encoding: chunked\r\n\r\n",
       [] { return [] { return "10000\r\n" + std::string(0x10000, 'x') + "\r\n"; }; },
       std::size_t{256} << 20, 413},
      {"a million headers", "GET /api/board HTTP/1.1\r\nHost: b\r\n",
       [] {
         return [n = 0]() mutable {
           std::string lines;
           for (int i = 0; i < 1000; ++i) lines += "X-" + std::to_string(n++) + ": v\r\n";
           return lines;
         };
       },
       std::size_t{16} << 20, 431},
  };
  for (const Attack& a : attacks) {
    SCOPED_TRACE(a.what);
    CappedBoard board;
    board.probe();
    const long long before = board.peak();
    std::future<std::string> answer = std::async(
        std::launch::async, [&] { return attack(board.port(), a.head, a.pieces(), a.most); });
    board.probe();
    const std::string got = answer.get();
    EXPECT_EQ(statusesOf(got), std::vector<int>{a.status}) << got.substr(0, 500);
    board.probe();
    EXPECT_LT(board.peak() - before, kPeakRiseBytes) << "from " << before;
  }
}

TEST(BoardAttack, TheReadmesUploadOfARealGameIsTaken) {
  // A session of four short games, each ending in a name entry the player thinks over for half a
  // minute: over 20 KB of tape.
  const fs::path lowScores = sourceDir() / "tests/demos/tapes/low-scores.dat";
  std::ifstream in(sourceDir() / "tests/demos/tapes/midnight.sim");
  std::string game, line;
  while (std::getline(in, line) && line.rfind("type night", 0) != 0) game += line + '\n';
  game += "wait 30\ntype load\nkey Enter\nwait 1\nkey Space\nwait 1\n";
  std::string session;
  for (int i = 0; i < 4; ++i) session += game;
  const std::string tape = recordedTape(session, {"--seed", "5"}, lowScores);
  ASSERT_GE(tape.size(), 20000u);
  TempDir folder;
  std::ofstream(folder.path() / "game.mdr", std::ios::binary) << tape;
  CappedBoard board;
  const std::string command =
      "cd " + folder.path().string() +
      " && curl --data-binary @game.mdr http://127.0.0.1:" + std::to_string(board.port()) +
      "/api/tapes 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0);
  const nlohmann::json answer = nlohmann::json::parse(out, nullptr, false);
  ASSERT_TRUE(answer.is_object()) << out;
  EXPECT_FALSE(answer.contains("error")) << out;
  EXPECT_GE(answer["runs"].size(), 1u) << out;
}

}  // namespace
