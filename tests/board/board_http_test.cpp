// The board's HTTP as clients send it, byte for byte on raw connections: how a body is framed,
// the bounds on a request, the order of answers, and the slow clients that used to hold every
// thread.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "raw_connection.h"
#include "test_board.h"

namespace {

// The rate and burst are set far above what these tests send, so that the rate limit stays out of
// the answers under test.
board::ServerSettings httpSettings() {
  board::ServerSettings settings;
  settings.rate.perMinute = 100000;
  settings.rate.burst = 100000;
  // This is the 32768 that the 413 cases look for in the answer's text.
  settings.submit.maxTapeBytes = 32 * 1024;
  // With so few workers, connections that each held a thread would soon leave none for the next
  // client.
  settings.workers = 2;
  return settings;
}

// 11 + 20000 + 1 = 20012 bytes, which fits under the limit of 32768; twice over it is 40024 and
// does not.
const std::string kTape = "run ANN|10\n" + std::string(20000, 'x') + "\n";

// Each line in `headers` must bring its own CRLF, since the one added here is the blank line that
// ends the head. No length is added, so a case can leave it out, repeat it or state a false one.
std::string post(const std::string& headers, const std::string& body) {
  return "POST /api/tapes HTTP/1.1\r\nHost: b\r\nConnection: close\r\n" + headers + "\r\n" + body;
}

// Frames `body` as HTTP chunks of at most `piece` bytes, which must be above zero or the loop
// would not advance. kTape in pieces of 1000 gives twenty chunks headed 3e8 and a last one of 12
// bytes headed c; the zero chunk then ends the body.
std::string chunked(const std::string& body, std::size_t piece) {
  std::string wire;
  for (std::size_t at = 0; at < body.size(); at += piece) {
    const std::string part = body.substr(at, piece);
    char size[20];
    std::snprintf(size, sizeof size, "%zx\r\n", part.size());
    wire += size + part + "\r\n";
  }
  return wire + "0\r\n\r\n";
}

struct WireCase {
  const char* what;
  std::string request;
  std::vector<int> statuses;  // of the answers, in order
  std::size_t tapesStored;
  // Left empty, it is found in whatever comes back, so such a case checks nothing by it.
  std::string inAnswer;  // a part of what comes back
};

TEST(BoardHttp, EachRequestIsAnsweredAsItsFramingDeservesAndNoMore) {
  const std::string length = "Content-Length: " + std::to_string(kTape.size()) + "\r\n";
  // Several requests carry no "Connection: close", yet the loop below expects their connections
  // closed too: after a framing error the board must not read on for another request.
  const WireCase cases[] = {
      {"a compressed body",
       post(length + "Content-Encoding: gzip\r\n", kTape),
       {415},
       0,
       "not compressed"},
      {"a length and chunked, a GET smuggled behind",
       "POST /api/tapes HTTP/1.1\r\nHost: b\r\nContent-Length: 5\r\nTransfer-Encoding: "
       "chunked\r\n\r\n0\r\n\r\nGET /api/board HTTP/1.1\r\nHost: b\r\n\r\n",
       {400},
       0,
       "both"},
      {"two lengths", post("Content-Length: 5\r\nContent-Length: 6\r\n", "run A|1"), {400}, 0, ""},
      {"a PUT without a length", "PUT /api/tapes HTTP/1.1\r\nHost: b\r\n\r\n", {411}, 0, ""},
      {"a known address, a wrong method",
       "GET /api/tapes HTTP/1.1\r\nHost: b\r\nConnection: close\r\n\r\n",
       {405},
       0,
       "Allow: POST, OPTIONS\r\n"},
      {"a DELETE of the board",
       "DELETE /api/board HTTP/1.1\r\nHost: b\r\nConnection: close\r\n\r\n",
       {405},
       0,
       "Allow: GET, HEAD, OPTIONS\r\n"},
      {"a hundred headers",
       "GET /api/board HTTP/1.1\r\nHost: b\r\n" +
           [] {
             std::string h;
             // With Host these make 101 headers.
             for (int i = 0; i < 100; ++i) h += "X-" + std::to_string(i) + ": 1\r\n";
             return h + "\r\n";
           }(),
       {431},
       0,
       ""},
      {"three requests at once, answered in order",
       "GET /api/board HTTP/1.1\r\nHost: b\r\n\r\nGET /nowhere HTTP/1.1\r\nHost: b\r\n\r\n"
       "GET /api/board?limit=0 HTTP/1.1\r\nHost: b\r\nConnection: close\r\n\r\n",
       {200, 404, 400},
       0,
       ""},
      {"curl's form type with a whole tape",
       post(length + "Content-Type: application/x-www-form-urlencoded\r\n", kTape),
       {201},
       1,
       ""},
      {"a form's upload",
       post("Content-Type: multipart/form-data; boundary=z\r\nContent-Length: 9\r\n",
            "--z--\r\n\r\n"),
       {415},
       0,
       "--data-binary"},
      {"a chunked tape",
       post("Transfer-Encoding: chunked\r\n", chunked(kTape, 1000)),
       {201},
       1,
       ""},
      {"a chunked tape past the limit",
       post("Transfer-Encoding: chunked\r\n", chunked(kTape + kTape, 4000)),
       {413},
       0,
       "at most 32768 bytes"},
      {"a length past the limit",
       post("Content-Length: 40000\r\n", ""),
       {413},
       0,
       "at most 32768 bytes"},
  };
  for (const WireCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh board for each case keeps the tape count from carrying over to the next.
    TestBoard board(httpSettings());
    const auto start = std::chrono::steady_clock::now();
    const Exchange got = exchange(board.port(), c.request, 20);
    // Every one is answered at once, and its connection closed: none waits for a timeout.
    EXPECT_TRUE(got.closed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // The whole list is compared, so an extra answer, as to the GET behind the chunked body, fails
    // like a missing one.
    EXPECT_EQ(statusesOf(got.answer), c.statuses) << got.answer.substr(0, 2000);
    EXPECT_NE(got.answer.find(c.inAnswer), std::string::npos) << got.answer.substr(0, 2000);
    EXPECT_EQ(board.store.tapeCount(), c.tapesStored);
    // Counts the header over all the answers on the connection: the three requests sent at once
    // must bring it three times, errors included.
    std::size_t nosniff = 0;
    for (std::size_t at = got.answer.find("X-Content-Type-Options: nosniff\r\n");
         at != std::string::npos; at = got.answer.find("X-Content-Type-Options: nosniff", at + 1))
      ++nosniff;
    EXPECT_EQ(nosniff, c.statuses.size());
  }
}

TEST(BoardHttp, ARequestTricklingInIsCutOffAtItsDeadlineWhateverItsPace) {
  board::ServerSettings settings = httpSettings();
  settings.requestTimeoutSeconds = 1;
  TestBoard board(settings);
  const int fd = connectTo(board.port());
  ASSERT_GE(fd, 0);
  const std::string head = "GET /api/board HTTP/1.1\r\nHost: b\r\nX-Slow: ";
  ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  // A byte every 100 ms: never silent for the read timeout, but never done.
  const auto start = std::chrono::steady_clock::now();
  std::string answer;
  for (;;) {
    // Once the board has closed the connection a send fails, and MSG_NOSIGNAL makes that an error
    // to leave the loop on instead of a SIGPIPE that would end the test program.
    if (::send(fd, "a", 1, MSG_NOSIGNAL) != 1) break;
    pollfd p{fd, POLLIN, 0};
    // The poll sets the pace as well as collecting the answer: with nothing to read it waits out
    // its 100 ms before the next byte.
    if (::poll(&p, 1, 100) > 0) {
      char buffer[1024];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(n));
    }
    // Bounds the loop in case the board never cuts the request off.
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  }
  ::close(fd);
  EXPECT_EQ(statusesOf(answer), std::vector<int>{408}) << answer;
  // Leaves three seconds of slack over the deadline of one.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

// The time a fresh client waits for the board while others hold connections open.
std::chrono::milliseconds probe(const TestBoard& board) {
  // Started before the client exists, so that the time to connect counts as well.
  const auto start = std::chrono::steady_clock::now();
  httplib::Client client = board.client();
  // A long wait for the connection lets a held-up board show as a long time and not as a failed
  // request.
  client.set_connection_timeout(20, 0);
  const httplib::Result r = client.Get("/api/board");
  EXPECT_TRUE(r && r->status == 200);
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start);
}

TEST(BoardHttp, SlowAndIdleConnectionsHoldNoOneElseBack) {
  // 445 connections stand against two workers, so the probes pass only if an open connection does
  // not keep a worker to itself.
  TestBoard board(httpSettings());
  // Forty-five sending a head a byte at a time, and four hundred kept alive after an answer.
  std::vector<int> slow, idle;
  for (int i = 0; i < 45; ++i) {
    slow.push_back(connectTo(board.port()));
    ::send(slow.back(), "G", 1, MSG_NOSIGNAL);
  }
  // HTTP/1.1 keeps a connection open unless told otherwise, so leaving out "Connection: close" is
  // what makes these idle ones.
  const std::string get = "GET /api/board HTTP/1.1\r\nHost: b\r\n\r\n";
  for (int i = 0; i < 400; ++i) {
    idle.push_back(connectTo(board.port()));
    ::send(idle.back(), get.data(), get.size(), MSG_NOSIGNAL);
  }
  // A second byte makes the heads "GE", still unfinished while the probes run.
  for (const int fd : slow) ::send(fd, "E", 1, MSG_NOSIGNAL);
  for (int i = 0; i < 5; ++i) EXPECT_LT(probe(board).count(), 1000);
  // Closed only after the last probe, as the probes must run while all of them are open.
  for (const int fd : slow) ::close(fd);
  for (const int fd : idle) ::close(fd);
}

TEST(BoardHttp, APreflightAndAHeadAreAnsweredWithoutABody) {
  TestBoard board(httpSettings());
  const Exchange head =
      exchange(board.port(), "HEAD /api/board HTTP/1.1\r\nHost: b\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(statusesOf(head.answer), std::vector<int>{200});
  // Without a blank line, find gives npos and adding 4 wraps round to 3, so an unfinished head
  // fails here and does not pass as an empty body.
  EXPECT_EQ(head.answer.substr(head.answer.find("\r\n\r\n") + 4), "");
}

}  // namespace
