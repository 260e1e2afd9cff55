// What the board tells whoever runs it: who each client is behind a proxy, a line for each
// request (and the cause of each failure), its health and its metrics.
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/board_metrics.h"
#include "board/client_address.h"
#include "board/request_log.h"
#include "board/store_probe.h"
#include "held_worker_board.h"
#include "raw_connection.h"
#include "support/test_support.h"
#include "test_board.h"

namespace {

using board::TrustedProxies;

// The lines a board logged, kept for a test to read. A request's line is written once its answer
// is sent, so a test waits for the lines it expects.
struct CapturedLog {
  std::mutex mutex;
  std::condition_variable grew;
  std::vector<std::string> lines;
  board::LogSink sink() {
    return [this](std::string_view line) {
      const std::lock_guard lock(mutex);
      lines.emplace_back(line);
      grew.notify_all();
    };
  }
  // The lines once there are `count` (or what came within 30 s).
  std::vector<std::string> taken(std::size_t count) {
    std::unique_lock lock(mutex);
    grew.wait_for(lock, std::chrono::seconds(30), [&] { return lines.size() >= count; });
    return lines;
  }
  // The lines holding `part`, once all `count` lines came.
  std::vector<std::string> with(const std::string& part, std::size_t count) {
    std::vector<std::string> found;
    for (const std::string& line : taken(count)) {
      if (line.find(part) != std::string::npos) found.push_back(line);
    }
    return found;
  }
};

TrustedProxies proxies(const std::string& list) {
  return TrustedProxies::parse(list).value();
}

TEST(BoardClient, TheClientIsTheRightMostAddressNoTrustedProxyWrote) {
  struct Case {
    const char* peer;
    const char* forwardedFor;
    const char* trusted;
    const char* client;
  };
  const Case cases[] = {
      // From a peer not trusted, the header is the client's own words: ignored.
      {"198.51.100.7", "203.0.113.5", "127.0.0.1", "198.51.100.7"},
      {"127.0.0.1", "203.0.113.5", "127.0.0.1", "203.0.113.5"},
      // What the client wrote on the left of what the proxy appended does not count.
      {"127.0.0.1", "1.2.3.4, 203.0.113.5", "127.0.0.1", "203.0.113.5"},
      // A chain of trusted proxies is walked through to the first one not trusted.
      {"127.0.0.1", "1.2.3.4, 203.0.113.5, 10.0.0.2", "127.0.0.1,10.0.0.2", "203.0.113.5"},
      // Nothing forwarded, or every address trusted: the left-most trusted one sent it.
      {"127.0.0.1", "", "127.0.0.1", "127.0.0.1"},
      {"127.0.0.1", "10.0.0.2", "127.0.0.1,10.0.0.2", "10.0.0.2"},
      // A word that is no address ends the walk at the proxy that passed it on.
      {"127.0.0.1", "203.0.113.5, forged", "127.0.0.1", "127.0.0.1"},
      {"127.0.0.1", "203.0.113.5, , 10.0.0.2", "127.0.0.1,10.0.0.2", "10.0.0.2"},
      // One address however it is written: IPv6 in brackets or in another case, IPv4 mapped.
      {"::ffff:127.0.0.1", " 2001:DB8::1 ", "127.0.0.1", "2001:db8::1"},
      {"::1", "[2001:db8::2]", "0:0:0:0:0:0:0:1", "2001:db8::2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(board::clientAddress(c.peer, c.forwardedFor, proxies(c.trusted)), c.client)
        << c.peer << " / " << c.forwardedFor << " / " << c.trusted;
  }
}

TEST(BoardClient, AListOfProxiesTakesAddressesAlone) {
  for (const char* bad : {"", ",", "127.0.0.1,", "localhost", "10.0.0.0/8", "127.0.0.1:80"})
    EXPECT_FALSE(TrustedProxies::parse(bad)) << bad;
  EXPECT_TRUE(TrustedProxies::parse("127.0.0.1,::1"));
}

TEST(BoardClient, TheHeadersOfARequestCutShortAreFoundToo) {
  EXPECT_EQ(board::forwardedForIn("GET / HTTP/1.1\r\nx-forwarded-for: 1.2.3.4\r\nHost: a\r\n"
                                  "X-Forwarded-For:5.6.7.8 \r\nX-Forwarded-Fort: 9.9.9.9\r\n"),
            "1.2.3.4,5.6.7.8");
}

httplib::Result sendFrom(const TestBoard& board, const std::string& tape,
                         const std::string& forwardedFor) {
  return board.client().Post("/api/tapes", {{"X-Forwarded-For", forwardedFor}}, tape,
                             "application/octet-stream");
}

// A board whose clients may send one tape each, behind the proxies `trusted`.
board::ServerSettings oneTapeEach(const std::string& trusted) {
  board::ServerSettings settings;
  settings.rate.burst = 1;
  settings.rate.perMinute = 1;
  settings.trustedProxies = proxies(trusted);
  settings.log = [](std::string_view) {};
  return settings;
}

TEST(BoardClient, TheRateSeesTwoClientsBehindOneTrustedProxyApart) {
  TestBoard board(oneTapeEach("127.0.0.1"));
  EXPECT_EQ(sendFrom(board, "run ANN|10\n", "203.0.113.1")->status, 201);
  EXPECT_EQ(sendFrom(board, "run ANN|11\n", "203.0.113.1")->status, 429);
  // A client that writes another address on the left of its own is still itself.
  EXPECT_EQ(sendFrom(board, "run ANN|12\n", "198.51.100.1, 203.0.113.1")->status, 429);
  EXPECT_EQ(sendFrom(board, "run BEN|20\n", "203.0.113.2")->status, 201);
}

TEST(BoardClient, FromAPeerNotTrustedTheHeaderChangesNothing) {
  TestBoard board(oneTapeEach("10.0.0.2"));
  EXPECT_EQ(sendFrom(board, "run ANN|10\n", "203.0.113.1")->status, 201);
  EXPECT_EQ(sendFrom(board, "run BEN|20\n", "203.0.113.2")->status, 429);
}

// --- the log ---

// "TIME CLIENT METHOD TARGET STATUS BYTESB MSms"
const std::regex kRequestLine(
    R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (\S+) (\S+) (\S+) (\d{3}) (\d+)B (\d+)ms$)");

TEST(BoardLog, EachRequestIsOneLineWithItsClientTargetStatusAndSize) {
  CapturedLog log;
  board::ServerSettings settings;
  settings.log = log.sink();
  settings.trustedProxies = proxies("127.0.0.1");
  TestBoard board(settings);
  const httplib::Result listed =
      board.client().Get("/api/board?limit=2&key=hunter2", {{"X-Forwarded-For", "203.0.113.9"}});
  ASSERT_TRUE(listed);
  ASSERT_EQ(board.send("run ANN|10\n")->status, 201);
  ASSERT_EQ(board.client().Get("/nothing")->status, 404);
  const std::vector<std::string> lines = log.taken(3);
  ASSERT_EQ(lines.size(), 3u);
  struct Expected {
    std::string client, method, target, status;
    std::size_t bytes;
  };
  const Expected expected[] = {
      {"203.0.113.9", "GET", "/api/board?limit=2&key=-", "200", listed->body.size()},
      {"127.0.0.1", "POST", "/api/tapes", "201", 0},
      {"127.0.0.1", "GET", "/nothing", "404", 0}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, kRequestLine)) << lines[i];
    EXPECT_EQ(m[1], expected[i].client);
    EXPECT_EQ(m[2], expected[i].method);
    EXPECT_EQ(m[3], expected[i].target);
    EXPECT_EQ(m[4], expected[i].status);
    if (expected[i].bytes) {
      EXPECT_EQ(std::stoul(m[5]), expected[i].bytes);
    }
  }
  // Never a body: the tape's text is nowhere.
  for (const std::string& line : lines) EXPECT_EQ(line.find("ANN"), std::string::npos) << line;
}

TEST(BoardLog, ATargetCannotBreakALineOrForgeAnother) {
  CapturedLog log;
  board::ServerSettings settings;
  settings.log = log.sink();
  TestBoard board(settings);
  const std::string forged = "2000-01-01T00:00:00.000Z 6.6.6.6 GET /forged 200 0B 0ms";
  // Encoded, raw control bytes, and a refusal by the gate (which reads no further than the head).
  const std::string targets[] = {"/a%0D%0A" + board::escapedForLog(forged),
                                 "/a\x1b[2J\x7f\xff\x01" + forged.substr(0, 10),
                                 "/a?board=all%0A" + std::string(20000, 'x')};
  for (const std::string& target : targets) {
    exchange(board.port(), "GET " + target + " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
  }
  const std::vector<std::string> lines = log.taken(std::size(targets));
  ASSERT_EQ(lines.size(), std::size(targets));
  for (const std::string& line : lines) {
    EXPECT_TRUE(std::regex_match(line, kRequestLine)) << line;
    for (const char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << line;
    EXPECT_LE(line.size(), 700u);
  }
}

TEST(BoardLog, EscapingKeepsPrintableTextAndMarksTheRest) {
  EXPECT_EQ(board::escapedForLog("/a b\\c\n\x1b\xc3\xa9"), "/a\\x20b\\x5cc\\x0a\\x1b\\xc3\\xa9");
  EXPECT_EQ(board::escapedForLog("no space lost", true), "no space lost");
  EXPECT_EQ(board::loggedTarget("/api/board?board=daily&date=2024-01-02&token=s3cret&flag"),
            "/api/board?board=daily&date=2024-01-02&token=-&flag");
}

TEST(BoardLog, TheWordsOfEachDatabaseFailureAreFoundTheirKind) {
  using board::Fault;
  const std::pair<const char*, Fault> cases[] = {
      {"the board database: database or disk is full", Fault::DiskFull},
      {"the board database: ERROR:  could not extend file \"base/1/2\": No space left on device",
       Fault::DiskFull},
      {"the board database: attempt to write a readonly database", Fault::ReadOnly},
      {"the board database: ERROR:  cannot execute DELETE in a read-only transaction",
       Fault::ReadOnly},
      {"cannot open the board database /x/b.db: unable to open database file", Fault::Unreachable},
      {"the board database: connection to server at \"127.0.0.1\", port 5432 failed: Connection "
       "refused",
       Fault::Unreachable},
      {"the board database: server closed the connection unexpectedly", Fault::Unreachable},
      {"the board database: no such table: tapes", Fault::Other},
  };
  for (const auto& [message, fault] : cases)
    EXPECT_EQ(board::storeFaultOf(message), fault) << message;
}

TEST(BoardLog, EveryFailureGetsALineWithItsCause) {
  CapturedLog log;
  board::ServerSettings settings;
  settings.log = log.sink();
  HeldWorkerBoard full(settings);
  TestBoard& board = full.board;
  EXPECT_EQ(board.send("run BEN|20\n")->status, 503);
  EXPECT_EQ(full.finishFirst(), 201);
  board.store.unavailable = true;
  EXPECT_EQ(board.client().Get("/api/board")->status, 503);
  EXPECT_EQ(board.client().Get("/board")->status, 503);
  board.store.unavailable = false;
  EXPECT_EQ(board.client().Get("/api/board")->status, 200);

  // A line of its own for each of the 5 requests, and 3 lines of causes.
  const std::vector<std::string> causes = log.with(" cause: ", 8);
  ASSERT_EQ(causes.size(), 3u);
  EXPECT_NE(causes[0].find("POST /api/tapes 503 cause: verifier queue full"), std::string::npos)
      << causes[0];
  for (const std::string& line : {causes[1], causes[2]}) {
    EXPECT_NE(line.find(" 503 cause: database error: the database is away"), std::string::npos)
        << line;
  }
}

// --- health ---

TEST(BoardHealth, HealthyWhileTheStoreAnswersAndNotOnceItFails) {
  CapturedLog log;
  board::ServerSettings settings;
  settings.log = log.sink();
  TestBoard board(settings);
  EXPECT_EQ(board.client().Get("/healthz")->status, 200);
  board.store.unavailable = true;
  const httplib::Result down = board.client().Get("/healthz");
  ASSERT_TRUE(down);
  EXPECT_EQ(down->status, 503);
  EXPECT_FALSE(down->get_header_value("Retry-After").empty());
  EXPECT_EQ(log.with("GET /healthz 503 cause: database error", 3).size(), 1u);
}

TEST(BoardHealth, TheProbesCauseIsTheAnswersAndItsWordsAreTheLogs) {
  CapturedLog log;
  board::ServerSettings settings;
  settings.log = log.sink();
  std::atomic<bool> readOnly{false};
  settings.storeProbe = [&readOnly] {
    if (readOnly)
      throw board::StoreUnavailable("the board database: attempt to write a readonly database");
  };
  TestBoard board(settings);
  EXPECT_EQ(board.client().Get("/healthz")->status, 200);
  readOnly = true;
  const httplib::Result down = board.client().Get("/healthz");
  ASSERT_TRUE(down);
  EXPECT_EQ(down->status, 503);
  EXPECT_EQ(bodyJson(down)["error"], "the board's database is unavailable: read-only database");
  EXPECT_EQ(log.with("cause: read-only database: the board database: attempt to write", 3).size(),
            1u);
}

TEST(BoardHealth, TheWriteProbeTakesAWriteOnARealFileAndFailsWhereThereIsNone) {
  TempDir folder;
  const std::string url = "sqlite:" + (folder.path() / "board.db").string();
  const std::unique_ptr<board::BoardStore> store = board::openStore(url);
  const std::function<void()> probe = board::storeWriteProbe(url);
  ASSERT_TRUE(probe);
  EXPECT_NO_THROW(probe());
  EXPECT_NO_THROW(probe());  // its transaction was rolled back: a second begins
  EXPECT_TRUE(store->board({}).empty());

  const std::function<void()> lost =
      board::storeWriteProbe("sqlite:" + (folder.path() / "gone/board.db").string());
  try {
    lost();
    ADD_FAILURE() << "a probe of a file that cannot be made passed";
  } catch (const board::StoreUnavailable& failure) {
    EXPECT_EQ(board::storeFaultOf(failure.what()), board::Fault::Unreachable) << failure.what();
  }
  EXPECT_FALSE(board::storeWriteProbe("memory:"));
}

// --- metrics ---

struct Sample {
  std::string name;
  std::map<std::string, std::string> labels;
  double value = 0;
};

// Reads the text exposition line by line, failing on any line outside the format: every sample
// of a family whose TYPE came first, its labels quoted, its value a number.
std::vector<Sample> parseExposition(const std::string& text) {
  const std::regex help(R"(^# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) .+$)");
  const std::regex type(R"(^# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (counter|gauge|histogram)$)");
  const std::regex sample(R"(^([a-zA-Z_:][a-zA-Z0-9_:]*)(\{(.*)\})? (\S+)$)");
  const std::regex label(R"(([a-zA-Z_][a-zA-Z0-9_]*)="((?:[^"\\]|\\.)*)\"(,|$))");
  std::map<std::string, std::string> types;
  std::vector<Sample> samples;
  std::istringstream lines(text);
  std::string line;
  EXPECT_EQ(text.back(), '\n');
  while (std::getline(lines, line)) {
    std::smatch m;
    if (std::regex_match(line, m, help)) continue;
    if (std::regex_match(line, m, type)) {
      EXPECT_FALSE(types.count(m[1])) << "TYPE twice: " << line;
      types[m[1]] = m[2];
      continue;
    }
    if (!std::regex_match(line, m, sample)) {
      ADD_FAILURE() << "not a line of the format: " << line;
      continue;
    }
    Sample s{m[1], {}, 0};
    std::string family = s.name;
    for (const char* suffix : {"_bucket", "_sum", "_count"}) {
      const std::string f = s.name.substr(0, s.name.size() - std::string(suffix).size());
      if (s.name.size() > std::string(suffix).size() &&
          s.name.compare(f.size(), std::string::npos, suffix) == 0 && types[f] == "histogram")
        family = f;
    }
    EXPECT_TRUE(types.count(family)) << "a sample before its TYPE: " << line;
    const std::string labels = m[3];
    std::size_t used = 0;
    for (auto it = std::sregex_iterator(labels.begin(), labels.end(), label);
         it != std::sregex_iterator(); ++it) {
      s.labels[(*it)[1]] = (*it)[2];
      used += static_cast<std::size_t>(it->length());
    }
    EXPECT_EQ(used, labels.size()) << "labels out of the format: " << line;
    std::size_t end = 0;
    s.value = std::stod(m[4], &end);
    EXPECT_EQ(end, m[4].length()) << line;
    samples.push_back(s);
  }
  return samples;
}

double valueOf(const std::vector<Sample>& samples, const std::string& name,
               const std::map<std::string, std::string>& labels = {}) {
  for (const Sample& s : samples) {
    if (s.name == name && s.labels == labels) return s.value;
  }
  return -1;
}

TEST(BoardMetrics, TheExpositionIsInTheFormatAndCountsWhatHappened) {
  board::ServerSettings settings;
  settings.log = [](std::string_view) {};
  TestBoard board(settings);
  EXPECT_EQ(board.send("run ANN|10\n")->status, 201);
  EXPECT_EQ(board.send("refuse it diverges\n")->status, 422);
  EXPECT_EQ(board.client().Get("/api/board")->status, 200);
  EXPECT_EQ(board.client().Get("/api/board")->status, 200);
  EXPECT_EQ(board.client().Get("/api/tapes/" + std::string(64, 'a'))->status, 404);
  board.store.unavailable = true;
  EXPECT_EQ(board.client().Get("/api/board")->status, 503);
  board.store.unavailable = false;

  // A request is counted once its answer is sent: the six are waited for.
  const std::string requests = "moldrake_board_requests_total";
  std::vector<Sample> s;
  for (int tries = 0; tries < 3000; ++tries) {
    const httplib::Result r = board.client().Get("/metrics");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    s = parseExposition(r->body);
    double counted = 0;
    for (const Sample& sample : s) {
      if (sample.name == requests && sample.labels.at("route") != "/metrics")
        counted += sample.value;
    }
    if (counted == 6) break;
  }
  EXPECT_EQ(valueOf(s, requests, {{"route", "/api/board"}, {"status", "200"}}), 2);
  EXPECT_EQ(valueOf(s, requests, {{"route", "/api/board"}, {"status", "503"}}), 1);
  EXPECT_EQ(valueOf(s, requests, {{"route", "/api/tapes"}, {"status", "201"}}), 1);
  EXPECT_EQ(valueOf(s, requests, {{"route", "/api/tapes/DIGEST"}, {"status", "404"}}), 1);
  EXPECT_EQ(valueOf(s, "moldrake_board_tapes_verified_total"), 1);
  EXPECT_EQ(valueOf(s, "moldrake_board_tapes_refused_total", {{"reason", "replay"}}), 1);
  EXPECT_EQ(valueOf(s, "moldrake_board_tapes_refused_total", {{"reason", "busy"}}), 0);
  EXPECT_EQ(valueOf(s, "moldrake_board_store_errors_total", {{"kind", "other"}}), 1);
  EXPECT_EQ(valueOf(s, "moldrake_board_verifier_queue_depth"), 0);
  EXPECT_EQ(valueOf(s, "moldrake_board_verifier_busy_workers"), 0);
  // The histogram: buckets cumulative, the last one every replay.
  double below = 0;
  int buckets = 0;
  for (const Sample& sample : s) {
    if (sample.name != "moldrake_board_verification_seconds_bucket") continue;
    EXPECT_GE(sample.value, below) << sample.labels.at("le");
    below = sample.value;
    ++buckets;
  }
  EXPECT_EQ(buckets, static_cast<int>(board::BoardMetrics::kVerifyBuckets.size()) + 1);
  EXPECT_EQ(valueOf(s, "moldrake_board_verification_seconds_bucket", {{"le", "+Inf"}}), 2);
  EXPECT_EQ(valueOf(s, "moldrake_board_verification_seconds_count"), 2);
  EXPECT_GE(valueOf(s, "moldrake_board_verification_seconds_sum"), 0);
}

TEST(BoardMetrics, TheGaugesShowTheVerifiersAtWork) {
  board::ServerSettings settings;
  settings.log = [](std::string_view) {};
  settings.workers = 1;
  settings.queue = 2;
  auto held = std::make_shared<HeldVerifier>();
  TestBoard board(settings, [held](std::string_view tape) { return (*held)(tape); });
  std::vector<std::future<int>> sent;
  for (const char* tape : {"run ANN|1\n", "run BEN|2\n", "run CAT|3\n"})
    sent.push_back(
        std::async(std::launch::async, [&board, tape] { return board.send(tape)->status; }));
  held->waitEntered(1);
  // The two behind the first are queued once the queue's gauge says so: waited on, not slept.
  std::vector<Sample> s;
  for (int tries = 0; tries < 3000; ++tries) {
    s = parseExposition(board.client().Get("/metrics")->body);
    if (valueOf(s, "moldrake_board_verifier_queue_depth") == 2) break;
  }
  EXPECT_EQ(valueOf(s, "moldrake_board_verifier_queue_depth"), 2);
  EXPECT_EQ(valueOf(s, "moldrake_board_verifier_busy_workers"), 1);
  held->release();
  for (auto& f : sent) EXPECT_EQ(f.get(), 201);
}

}  // namespace
