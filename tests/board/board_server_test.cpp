/*
 * Drives the board's HTTP server inside the test process and checks its answers against the store
 * behind it. Tapes are small texts: `run NAME|SCORE|DAY` lines become runs and a `refuse` line
 * becomes a refusal, so each status, place and byte count can be worked out by hand. The tests
 * start from roomySettings and change only the settings they are about, then send tapes or read
 * pages through a client and look into the store directly. Several freeze the server's clock,
 * since daily places depend on when a tape is sent.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>

#include <atomic>
#include <future>

#include "board/board_dates.h"
#include "held_verifier.h"
#include "held_worker_board.h"
#include "raw_connection.h"
#include "test_board.h"

namespace {

// The rate is set far above what a test sends, so a 429 can come only from a limit that the test
// lowered itself. The 4096-byte tape limit is relied on by the size cases below.
board::ServerSettings roomySettings() {
  board::ServerSettings settings;
  settings.rate.perMinute = 100000;
  settings.rate.burst = 100000;
  settings.submit.maxTapeBytes = 4096;
  settings.workers = 2;
  return settings;
}

struct SubmitCase {
  const char* what;
  std::string tape;
  int status;
  std::size_t runsStored;  // by this tape
  std::string error;       // part of the refusal's message
};

// A tape of `run NAME|1` padded to `size` bytes.
std::string tapeOfSize(const std::string& name, std::size_t size) {
  // The size must be at least the length of the run line, because the unsigned subtraction would
  // wrap otherwise. For "OVER" and 4097 the line takes 11 bytes and 4086 bytes of padding follow.
  const std::string run = "run " + name + "|1\n";
  return run + std::string(size - run.size(), 'x');
}

// One board serves all cases in turn, so each case has to use a tape of its own: a repeated one
// would be answered 200 instead of 201.
TEST(BoardSubmit, EachTapeGetsItsStatusAndOnlyAcceptedOnesAreStored) {
  const SubmitCase cases[] = {
      {"two runs", "run ALICE|5000\nrun BOB 2|300\n", 201, 2, ""},
      {"refused by the replay", "run EVE|99999\nrefuse the tape diverges at 12 s\n", 422, 0,
       "the tape diverges at 12 s"},
      {"no finished game", "just bytes", 422, 0, "no finished game"},
      {"empty body", "", 422, 0, "no finished game"},
      {"a name the entry cannot type", "run alice|10\n", 422, 0, "name"},
      {"a name too long", "run ABCDEFGHIJKLMN|10\n", 422, 0, "name"},
      {"one good name, one bad", "run CAROL|10\nrun <B>|20\n", 422, 0, "name"},
      {"past the size limit", "run BIG|1\n" + std::string(5000, 'x'), 413, 0, "4096 bytes"},
      {"one byte past the size limit", tapeOfSize("OVER", 4097), 413, 0, "4096 bytes"},
      {"exactly the size limit", tapeOfSize("FULL", 4096), 201, 1, ""},
  };
  TestBoard board(roomySettings());
  for (const SubmitCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Earlier cases leave their runs in the store, so each case is judged by the difference it
    // makes.
    const std::size_t before = board.store.runCount();
    const httplib::Result result = board.send(c.tape);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(board.store.runCount() - before, c.runsStored);
    const nlohmann::json body = bodyJson(result);
    if (c.status == 201) {
      EXPECT_EQ(body["digest"], fakeDigest(c.tape));
      EXPECT_EQ(body["runs"].size(), c.runsStored);
    } else {
      EXPECT_NE(body["error"].get<std::string>().find(c.error), std::string::npos) << body["error"];
    }
  }
  // Only "two runs" and "exactly the size limit" were accepted. A refused tape must leave no tape
  // row either, which the run count alone would not show.
  EXPECT_EQ(board.store.tapeCount(), 2u);
}

TEST(BoardSubmit, ATapeSentAgainIsAnsweredWithItsStoredRunsStoredOnceAndNotPlayedAgain) {
  board::ServerSettings settings = roomySettings();
  // With digestOf set, the server can know a tape by its digest before any replay, which is what
  // the replay count below depends on.
  settings.submit.digestOf = fakeDigest;
  // Atomic because the verifier runs on the server's threads while the test thread reads the
  // count.
  std::atomic<int> replays{0};
  // As the board's own verifier, this one leaves the digest to the policy, which took it already.
  TestBoard board(settings, [&replays](std::string_view tape) {
    ++replays;
    verify::Verdict verdict = fakeVerdict(tape);
    verdict.digest.clear();
    return verdict;
  });
  const std::string tape = "run ALICE|5000\nrun ALICE|7000\n";
  const httplib::Result first = board.send(tape);
  const httplib::Result again = board.send(tape);
  ASSERT_TRUE(first && again);
  // A tape stored just now is answered 201, and one already in the store 200.
  EXPECT_EQ(first->status, 201);
  EXPECT_EQ(bodyJson(first)["digest"], fakeDigest(tape));
  EXPECT_EQ(again->status, 200);
  EXPECT_EQ(bodyJson(again)["runs"], bodyJson(first)["runs"]);
  EXPECT_EQ(board.store.runCount(), 2u);
  // Places on the all-time board: the 7000 first.
  EXPECT_EQ(bodyJson(first)["runs"][0]["place"], 2);
  EXPECT_EQ(bodyJson(first)["runs"][1]["place"], 1);
  // The second sending was answered from the store, so the verifier ran for the first one only.
  EXPECT_EQ(replays.load(), 1);
  // A tape refused is not stored, so it is played again when it comes again.
  board.send("refuse the tape is cut short\n");
  board.send("refuse the tape is cut short\n");
  // One replay for the accepted tape and two for the refused one make three.
  EXPECT_EQ(replays.load(), 3);
}

TEST(BoardSubmit, AGameSentAgainInALaterTapeIsListedOnceAndEachAnswerNamesItsPlace) {
  board::ServerSettings settings = roomySettings();
  // The clock stands one hour into the tapes' own day, so their runs count on that day's board.
  settings.unixClock = [] { return *board::utcDayStart("2024-03-10") + 3600; };
  TestBoard board(settings);
  // A session sent after each game: the second tape holds the first game again.
  const std::string afterOne = "run ANN|500|2024-03-10\n";
  const std::string afterTwo = afterOne + "run ANN|300|2024-03-10\n";
  // BEN's 400 lies between ANN's 500 and 300, which puts ANN's second game third on the board of
  // every run and not second.
  ASSERT_EQ(board.send("run BEN|400|2024-03-10\n")->status, 201);
  const httplib::Result first = board.send(afterOne);
  const httplib::Result second = board.send(afterTwo);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->status, 201);
  ASSERT_EQ(second->status, 201);
  const nlohmann::json one = bodyJson(first)["runs"];
  const nlohmann::json two = bodyJson(second)["runs"];
  EXPECT_EQ(one[0]["place"], 1);
  EXPECT_EQ(one[0]["dailyPlace"], 1);
  ASSERT_EQ(two.size(), 2u);
  // The same key in both answers shows that the later tape's first run is the game already listed,
  // so its places are those of the existing entry.
  EXPECT_EQ(two[0]["key"], one[0]["key"]);
  EXPECT_EQ(two[0]["place"], 1);
  EXPECT_EQ(two[0]["dailyPlace"], 1);
  EXPECT_EQ(two[1]["place"], 3);
  EXPECT_TRUE(two[1]["dailyPlace"].is_null());  // not ANN's best of the day
  // BEN's one run, one of the first tape and two of the second: the repeated game is stored with
  // each tape although it is listed once.
  EXPECT_EQ(board.store.runCount(), 4u);

  // Each name's best by default; every run asked for, ANN's second game is the third.
  EXPECT_EQ(bodyJson(board.client().Get("/api/board"))["runs"].size(), 2u);
  // With runs=all the order is ANN 500, BEN 400, ANN 300.
  const nlohmann::json listed = bodyJson(board.client().Get("/api/board?runs=all"))["runs"];
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0]["key"], one[0]["key"]);
  // The repeated game keeps pointing to the tape that brought it first, while the new game points
  // to the second tape.
  EXPECT_EQ(listed[0]["tape"], "/api/tapes/" + fakeDigest(afterOne));
  EXPECT_EQ(listed[2]["tape"], "/api/tapes/" + fakeDigest(afterTwo));
  const std::string page = board.client().Get("/board")->body;
  EXPECT_NE(page.find("tape=/api/tapes/" + fakeDigest(afterOne)), std::string::npos);

  // The second tape sent again: its stored runs with the same places.
  const httplib::Result again = board.send(afterTwo);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
  EXPECT_EQ(bodyJson(again)["runs"], two);
}

TEST(BoardSubmit, AChunkedBodyPastTheLimitIsRefusedToo) {
  TestBoard board(roomySettings());
  // The body is 6010 bytes, well past the limit of 4096.
  const std::string big = "run BIG|1\n" + std::string(6000, 'x');
  std::size_t sent = 0;
  // A content provider without a length makes the client send chunks, so no Content-Length tells
  // the server the size beforehand and it has to count as it reads.
  const httplib::Result result = board.client().Post(
      "/api/tapes",
      [&](std::size_t, httplib::DataSink& sink) {
        // Six pieces of 1000 bytes and one of 10 are written. The call after those ends the body
        // with done().
        if (sent < big.size()) {
          const std::size_t n = std::min<std::size_t>(1000, big.size() - sent);
          sink.write(big.data() + sent, n);
          sent += n;
        } else {
          sink.done();
        }
        return true;
      },
      "application/octet-stream");
  // The server may close the connection while the client is still writing, and then there is no
  // answer to read. The store check below holds in either case.
  if (result) {
    EXPECT_EQ(result->status, 413);
  }
  EXPECT_EQ(board.store.tapeCount(), 0u);
}

// ANN and CAT tie at 300. ANN was stored first, so she takes third place and CAT falls outside the
// limit of 3.
TEST(BoardSubmit, TheBoardsOrderIsBestFirstAndTiesKeepTheEarlier) {
  TestBoard board(roomySettings());
  for (const char* tape : {"run ANN|300\n", "run BEN|900\n", "run CAT|300\n", "run DAN|600\n"})
    ASSERT_EQ(board.send(tape)->status, 201);
  const httplib::Result result = board.client().Get("/api/board?limit=3");
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 200);
  const nlohmann::json runs = bodyJson(result)["runs"];
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0]["name"], "BEN");
  EXPECT_EQ(runs[1]["name"], "DAN");
  EXPECT_EQ(runs[2]["name"], "ANN");
  EXPECT_EQ(runs[2]["place"], 3);
  EXPECT_EQ(runs[0]["tape"], "/api/tapes/" + fakeDigest("run BEN|900\n"));
}

TEST(BoardSubmit, ANameLeftEmptyIsAnsweredAndListedAsTheGameShowsIt) {
  TestBoard board(roomySettings());
  const httplib::Result sent = board.send("run |500\n");
  ASSERT_TRUE(sent);
  ASSERT_EQ(sent->status, 201);
  EXPECT_EQ(bodyJson(sent)["runs"][0]["name"], "NO NAME");
  const nlohmann::json listed = bodyJson(board.client().Get("/api/board"))["runs"];
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["name"], "NO NAME");
}

// Beyond values out of range, a parameter given twice is refused even when each value is good, and
// so is runs=all on the daily board. 2024 is a leap year and 2023 is not, so 29 February is a date
// only in the first.
TEST(BoardQueries, ValuesTheBoardDoesNotTakeAre400) {
  TestBoard board(roomySettings());
  const struct {
    const char* query;
    int status;
  } cases[] = {
      {"", 200},
      {"?board=all&limit=100", 200},
      {"?board=daily&date=2024-02-29", 200},
      {"?board=weekly", 400},
      {"?board=all&board=daily", 400},
      {"?limit=0", 400},
      {"?limit=101", 400},
      {"?limit=-1", 400},
      {"?limit=ten", 400},
      {"?board=daily&date=2023-02-29", 400},
      {"?board=daily&date=2024-1-01", 400},
      {"?board=daily&date=2027-01x04", 400},
      {"?board=daily&date=../../etc", 400},
      {"?runs=all", 200},
      {"?runs=best&board=daily", 200},
      {"?runs=every", 400},
      {"?runs=all&runs=best", 400},
      {"?board=daily&runs=all", 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    // The query is appended as it stands, so repeated and malformed parameters reach the server
    // unchanged.
    const httplib::Result result = board.client().Get(std::string("/api/board") + c.query);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    if (c.status == 400) {
      EXPECT_TRUE(bodyJson(result).contains("error"));
    }
  }
}

TEST(BoardTapes, AStoredTapeIsDownloadedAsItWasSentAndAnythingElseIs404) {
  TestBoard board(roomySettings());
  // The length is given because the literal holds a NUL that would end it early: 15 bytes for the
  // run line, the NUL, the 0xff and 6 bytes of " bytes" make 23.
  const std::string tape = std::string("run ALICE|5000\n\0\xff bytes", 23);
  ASSERT_EQ(board.send(tape)->status, 201);
  const std::string digest = fakeDigest(tape);
  const httplib::Result result = board.client().Get("/api/tapes/" + digest);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, tape);
  EXPECT_EQ(result->get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_NE(result->get_header_value("Content-Disposition").find(digest + ".mdr"),
            std::string::npos);
  std::string upper = digest;
  // toupper is defined only for values of unsigned char and EOF, hence the cast before the call.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // An unknown digest, one a character short, one in capitals, one a character long and an encoded
  // path must all look alike from outside: 404.
  for (const std::string& wrong : {fakeDigest("never sent"), digest.substr(1), upper, digest + "0",
                                   std::string("..%2f..%2fetc%2fpasswd")}) {
    SCOPED_TRACE(wrong);
    const httplib::Result missing = board.client().Get("/api/tapes/" + wrong);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
  }
}

TEST(BoardPage, NamesAreEscapedAndEachRowLinksToTheGameWithItsTape) {
  TestBoard board(roomySettings());
  // The run is put straight into the store, because submitting such a name is answered 422 and the
  // page's escaping would never be reached.
  verify::Run hostile;
  hostile.name = "<script>alert('x')</script>&\"";
  hostile.score = 10;
  hostile.key = "k";
  board.store.storeTape(std::string(64, 'a'), "t", {hostile}, 0);
  const httplib::Result result = board.client().Get("/board");
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 200);
  // No opening script tag may appear anywhere on the page, not only in the row of this run.
  EXPECT_EQ(result->body.find("<script"), std::string::npos);
  EXPECT_NE(result->body.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;&quot;"),
            std::string::npos);
  EXPECT_NE(result->body.find("href=\"/?tape=/api/tapes/" + std::string(64, 'a') + "\""),
            std::string::npos);
}

TEST(BoardPage, LinksGoToTheGamesPageNamedWithThisServersAddress) {
  board::ServerSettings settings = roomySettings();
  // The first link is the game's page and the second this server's public address. The game's link
  // already has a query, so the tape is joined with "&" and not "?", written as "&amp;" inside the
  // attribute.
  settings.links = {"https://game.example/play?daily", "https://board.example"};
  TestBoard board(settings);
  verify::Run run;
  run.key = "k";
  board.store.storeTape(std::string(64, 'b'), "t", {run}, 0);
  const httplib::Result result = board.client().Get("/board");
  ASSERT_TRUE(result);
  EXPECT_NE(result->body.find("href=\"https://game.example/play?daily&amp;tape=https://"
                              "board.example/api/tapes/" +
                              std::string(64, 'b')),
            std::string::npos);
}

TEST(BoardCors, APreflightIsAnsweredAndEveryAnswerMayBeReadByAnyPage) {
  TestBoard board(roomySettings());
  // A browser sends such an OPTIONS request on its own before certain cross-origin posts, and
  // posts only if the answer allows the method.
  const httplib::Result preflight = board.client().Options(
      "/api/tapes",
      {{"Origin", "https://elsewhere.example"}, {"Access-Control-Request-Method", "POST"}});
  ASSERT_TRUE(preflight);
  EXPECT_EQ(preflight->status, 204);
  EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Methods").find("POST"),
            std::string::npos);
  EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), "*");
  // The three answers are a listing, a refused tape and an unknown path. The header is needed on
  // errors too, since a browser hides an answer without it from the page that asked.
  for (const httplib::Result& answer :
       {board.client().Get("/api/board"), board.send("nothing"), board.client().Get("/nowhere")}) {
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->get_header_value("Access-Control-Allow-Origin"), "*");
  }
}

// The first part stops inside a header name. The second promises 100 bytes of body and sends 11,
// so the server waits for the rest in a different stage of reading.
TEST(BoardLimits, ASlowClientIsCutOffMidHeaderAndMidBody) {
  board::ServerSettings settings = roomySettings();
  settings.readTimeoutSeconds = 1;
  TestBoard board(settings);
  const std::string parts[] = {
      "POST /api/tapes HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Le",
      "POST /api/tapes HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\nrun SLOW|5\n",
  };
  for (const std::string& part : parts) {
    const int fd = connectTo(board.port());
    ASSERT_GE(fd, 0);
    // MSG_NOSIGNAL turns a write to a closed connection into an error here, where SIGPIPE would
    // end the whole test program.
    ASSERT_EQ(::send(fd, part.data(), part.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(part.size()));
    // The read timeout is 1 second, and the 20 allowed here leave room for a slow machine.
    EXPECT_TRUE(closedWithin(fd, 20));
    ::close(fd);
  }
  EXPECT_EQ(board.store.tapeCount(), 0u);
  EXPECT_EQ(board.send("run FAST|5\n")->status, 201);  // and the server answers the next
}

TEST(BoardLimits, ABurstPastTheRateIsAnswered429WithNothingStored) {
  board::ServerSettings settings = roomySettings();
  // Three requests pass on the burst. At one a minute, the loop is over long before a fourth has
  // been earned.
  settings.rate.burst = 3;
  settings.rate.perMinute = 1;
  TestBoard board(settings);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(board.send("run ANN|" + std::to_string(i + 1) + "\n")->status, 201);
  const httplib::Result refused = board.send("run ANN|99\n");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 429);
  // At least one second must be named, because a Retry-After of 0 would invite the client to come
  // straight back.
  EXPECT_GE(std::stoi(refused->get_header_value("Retry-After")), 1);
  EXPECT_EQ(board.store.tapeCount(), 3u);
  // The board is still read freely.
  EXPECT_EQ(board.client().Get("/api/board")->status, 200);
}

TEST(BoardLimits, AnAddressPastItsBytesForTheHourIs429UntilTheyComeBack) {
  board::ServerSettings settings = roomySettings();
  settings.submit.maxBytesPerHour = 3000;
  TestBoard board(settings);
  // A tape with a one-digit score has 10 + 890 = 900 bytes. Three of them use 2700 of the 3000,
  // leaving 300, too few for the fourth.
  const auto tape = [](int n) {
    return "run ANN|" + std::to_string(n) + "\n" + std::string(890, 'x');
  };
  for (int i = 0; i < 3; ++i) ASSERT_EQ(board.send(tape(i + 1))->status, 201);
  const httplib::Result refused = board.send(tape(99));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 429);
  EXPECT_NE(bodyJson(refused)["error"].get<std::string>().find("3000 bytes"), std::string::npos);
  // The 600 bytes it lacks come back in twelve minutes.
  const int wait = std::stoi(refused->get_header_value("Retry-After"));
  // The bounds lie well to either side of the expected twelve minutes, so rounding and the time
  // the test itself takes do not matter.
  EXPECT_GT(wait, 60);
  EXPECT_LE(wait, 1200);
  EXPECT_EQ(board.store.tapeCount(), 3u);
  // A short tape still fits in what is left.
  EXPECT_EQ(board.send("run BEN|5\n")->status, 201);
}

TEST(BoardLimits, AFullQueueIsAnswered503WithRetryAfterAndTheHeldTapeStillCounts) {
  // This board's worker is kept busy with a first tape and its queue has no room, so the next tape
  // finds no place.
  HeldWorkerBoard full(roomySettings());
  TestBoard& board = full.board;
  const httplib::Result busy = board.send("run BEN|20\n");
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->status, 503);
  EXPECT_FALSE(busy->get_header_value("Retry-After").empty());
  // Releasing the held tape gives its own answer: turning BEN away must not have disturbed it.
  EXPECT_EQ(full.finishFirst(), 201);
  EXPECT_EQ(board.store.tapeCount(), 1u);
}

TEST(BoardLimits, ADatabaseAwayIs503AndNothingIsHalfStored) {
  TestBoard board(roomySettings());
  // The fake store now behaves as a database out of reach. Sending, listing, the page and a tape
  // download each have to report that as 503.
  board.store.unavailable = true;
  for (const httplib::Result& answer :
       {board.send("run ANN|10\n"), board.client().Get("/api/board"), board.client().Get("/board"),
        board.client().Get("/api/tapes/" + std::string(64, 'c'))}) {
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 503);
    EXPECT_FALSE(answer->get_header_value("Retry-After").empty());
  }
  board.store.unavailable = false;
  EXPECT_EQ(board.store.tapeCount(), 0u);
  // The same tape now gets 201 and not 200, which shows that the failed attempt left no trace of
  // it.
  EXPECT_EQ(board.send("run ANN|10\n")->status, 201);
}

// The window runs from the start of the run's day up to, but not including, the start of the
// second day after it, which is 48 hours.
TEST(BoardDaily, ARunCountsOnItsDaysBoardWhenSentThatDayOrTheNext) {
  const std::int64_t day = *board::utcDayStart("2024-03-10");
  const struct {
    const char* what;
    std::int64_t sentAt;
    bool counts;
  } cases[] = {
      {"the day before", day - 1, false},
      {"at the day's start", day, true},
      {"the next day's last second", day + 2 * board::kSecondsPerDay - 1, true},
      {"two days on", day + 2 * board::kSecondsPerDay, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a new board: the clock is part of the settings, and the same tape sent to a
    // used board would only be answered as a repeat.
    board::ServerSettings settings = roomySettings();
    settings.unixClock = [&c] { return c.sentAt; };
    TestBoard board(settings);
    const httplib::Result sent = board.send("run ANN|10|2024-03-10\n");
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->status, 201);
    const nlohmann::json run = bodyJson(sent)["runs"][0];
    EXPECT_EQ(run["place"], 1);  // on the all-time board whenever it was sent
    EXPECT_EQ(run["dailyPlace"].is_null(), !c.counts);
    const nlohmann::json daily =
        bodyJson(board.client().Get("/api/board?board=daily&date=2024-03-10"));
    EXPECT_EQ(daily["runs"].size(), c.counts ? 1u : 0u);
  }
}

TEST(BoardDaily, TheDailyBoardKeepsEachNamesBestAndDefaultsToToday) {
  board::ServerSettings settings = roomySettings();
  settings.unixClock = [] { return *board::utcDayStart("2024-03-10") + 3600; };
  TestBoard board(settings);
  // CAT's run is from the day before. It is sent in time for its own day's board but must not
  // appear on today's, even with the highest score.
  for (const char* tape : {"run ANN|300|2024-03-10\n", "run ANN|900|2024-03-10\n",
                           "run BEN|500|2024-03-10\n", "run CAT|999|2024-03-09\n"})
    ASSERT_EQ(board.send(tape)->status, 201);
  const nlohmann::json daily = bodyJson(board.client().Get("/api/board?board=daily"));
  // The request names no date, so this one comes from the server's clock.
  EXPECT_EQ(daily["date"], "2024-03-10");
  ASSERT_EQ(daily["runs"].size(), 2u);
  EXPECT_EQ(daily["runs"][0]["score"], 900);
  EXPECT_EQ(daily["runs"][1]["name"], "BEN");
}

}  // namespace
