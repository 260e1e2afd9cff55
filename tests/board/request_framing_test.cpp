#include <gtest/gtest.h>

#include <string>

#include "board/request_framing.h"

namespace {

using Body = board::RequestFraming::Body;

std::string head(const std::string& requestLine, const std::string& headers) {
  return requestLine + "\r\nHost: b\r\n" + headers + "\r\n";
}

TEST(RequestFraming, EachHeadIsFramedOrRefusedBeforeItsBodyIsRead) {
  const struct {
    const char* what;
    std::string head;
    int refusal;
    Body body;
    std::size_t length;
  } cases[] = {
      {"a GET", head("GET /api/board HTTP/1.1", ""), 0, Body::None, 0},
      {"a length", head("POST /api/tapes HTTP/1.1", "Content-Length: 12\r\n"), 0, Body::Length, 12},
      {"one length twice", head("POST / HTTP/1.1", "Content-Length: 7\r\ncontent-length: 7, 7\r\n"),
       0, Body::Length, 7},
      {"two lengths", head("POST / HTTP/1.1", "Content-Length: 7\r\nContent-Length: 8\r\n"), 400,
       Body::None, 0},
      {"a length not a number", head("POST / HTTP/1.1", "Content-Length: +7\r\n"), 400, Body::None,
       0},
      {"chunked", head("POST / HTTP/1.1", "Transfer-Encoding: Chunked\r\n"), 0, Body::Chunked, 0},
      {"a length and chunked",
       head("POST / HTTP/1.1", "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n"), 400,
       Body::None, 0},
      {"chunked not last", head("POST / HTTP/1.1", "Transfer-Encoding: chunked, gzip\r\n"), 400,
       Body::None, 0},
      {"a coding under chunked", head("POST / HTTP/1.1", "Transfer-Encoding: gzip, chunked\r\n"),
       501, Body::None, 0},
      {"gzip", head("POST / HTTP/1.1", "Content-Length: 5\r\nContent-Encoding: gzip\r\n"), 415,
       Body::None, 0},
      {"identity", head("POST / HTTP/1.1", "Content-Length: 5\r\nContent-Encoding: identity\r\n"),
       0, Body::Length, 5},
      {"past the body's limit", head("POST / HTTP/1.1", "Content-Length: 1025\r\n"), 413,
       Body::None, 0},
      {"a PUT without a length", head("PUT / HTTP/1.1", ""), 411, Body::None, 0},
      {"a PATCH without a length", head("PATCH / HTTP/1.1", ""), 411, Body::None, 0},
      {"a POST without a length", head("POST / HTTP/1.1", ""), 0, Body::None, 0},
      {"too many headers",
       head("GET / HTTP/1.1",
            [] {
              std::string h;
              for (int i = 0; i < 64; ++i) h += "X-" + std::to_string(i) + ": 1\r\n";
              return h;
            }()),
       431, Body::None, 0},
      {"a folded header", head("GET / HTTP/1.1", "X-A: 1\r\n 2\r\n"), 400, Body::None, 0},
      {"a space before the colon", head("POST / HTTP/1.1", "Content-Length : 5\r\n"), 400,
       Body::None, 0},
      {"another expectation", head("POST / HTTP/1.1", "Expect: magic\r\n"), 417, Body::None, 0},
      {"HTTP/2 in words", head("GET / HTTP/2.0", ""), 505, Body::None, 0},
      {"no version", "GET /\r\n\r\n", 400, Body::None, 0},
  };
  board::RequestBounds bounds;
  bounds.maxBodyBytes = 1024;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const board::RequestFraming f = board::frameRequest(c.head, bounds);
    EXPECT_EQ(f.refusal, c.refusal) << f.reason;
    if (c.refusal == 0) {
      EXPECT_EQ(f.body, c.body);
      EXPECT_EQ(f.length, c.length);
      // The routes see no framing of their own: the gate adds the one length.
      EXPECT_EQ(f.head.find("ength:"), std::string::npos) << f.head;
      EXPECT_EQ(f.head.find("ncoding:"), std::string::npos) << f.head;
    } else {
      EXPECT_FALSE(f.reason.empty());
    }
  }
}

TEST(RequestFraming, AFormsDeclaredTypeIsTakenAsPlainBytesAndOtherHeadersStay) {
  const board::RequestFraming f = board::frameRequest(
      head("POST /api/tapes HTTP/1.1",
           "Content-Type: application/x-www-form-urlencoded\r\nX-Mine: a b\r\nExpect: "
           "100-continue\r\nContent-Length: 3\r\n"),
      {});
  ASSERT_EQ(f.refusal, 0);
  EXPECT_TRUE(f.expectsContinue);
  EXPECT_EQ(f.method, "POST");
  EXPECT_EQ(f.target, "/api/tapes");
  EXPECT_EQ(f.head,
            "POST /api/tapes HTTP/1.1\r\nHost: b\r\nContent-Type: application/octet-stream\r\n"
            "X-Mine: a b\r\n");
}

TEST(RequestFraming, AHeadEndsAtItsFirstEmptyLine) {
  EXPECT_EQ(board::headEnd("GET / HTTP/1.1\r\nHost: b\r\n"), std::nullopt);
  EXPECT_EQ(board::headEnd("GET / HTTP/1.1\r\n\r\nGET"), 18u);
}

struct ChunkedCase {
  const char* what;
  std::string wire;
  board::ChunkedBody::Step step;
  std::string body;
  std::size_t left;  // bytes of the next request after it
};

TEST(ChunkedBody, TheSameBodyComesOutHoweverItsBytesAreSplit) {
  const ChunkedCase cases[] = {
      {"two chunks", "5\r\nhello\r\n6;ext=1\r\n world\r\n0\r\n\r\nGET",
       board::ChunkedBody::Step::Done, "hello world", 3},
      {"upper hex and a trailer", "A\r\n0123456789\r\n0\r\nX-T: 1\r\n\r\n",
       board::ChunkedBody::Step::Done, "0123456789", 0},
      {"past the limit", "10\r\n0123456789abcdef\r\n11\r\n", board::ChunkedBody::Step::TooLarge, "",
       0},
      {"a size that overflows", "fffffffffffffffffff\r\n", board::ChunkedBody::Step::Bad, "", 0},
      {"no CRLF after the data", "3\r\nabcX\r\n", board::ChunkedBody::Step::Bad, "", 0},
      {"not hex", "g\r\n", board::ChunkedBody::Step::Bad, "", 0},
      {"a size line without end", std::string(2000, '0'), board::ChunkedBody::Step::Bad, "", 0},
  };
  board::RequestBounds bounds;
  bounds.maxBodyBytes = 20;
  for (const ChunkedCase& c : cases) {
    for (std::size_t piece = 1; piece <= c.wire.size(); piece *= 2) {
      SCOPED_TRACE(std::string(c.what) + ", in pieces of " + std::to_string(piece));
      board::ChunkedBody chunked(bounds);
      std::string buffer, body;
      board::ChunkedBody::Step step = board::ChunkedBody::Step::More;
      std::size_t fed = 0;
      for (; fed < c.wire.size() && step == board::ChunkedBody::Step::More; fed += piece) {
        buffer += c.wire.substr(fed, piece);
        std::size_t used = 0;
        step = chunked.feed(buffer, used, body);
        buffer.erase(0, used);
      }
      EXPECT_EQ(step, c.step);
      if (c.step == board::ChunkedBody::Step::Done) {
        EXPECT_EQ(body, c.body);
        // What was read past the body, in its last piece, is the next request's.
        const std::size_t end = c.wire.size() - c.left;
        EXPECT_EQ(buffer, c.wire.substr(end, std::min(fed, c.wire.size()) - end));
      }
      EXPECT_LE(body.size(), bounds.maxBodyBytes);
    }
  }
}

}  // namespace
