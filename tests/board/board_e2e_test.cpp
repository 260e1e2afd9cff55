// The board program itself on SQLite, as a child on 127.0.0.1: the golden tapes and tapes damaged
// or forged from them, sent over HTTP, each with the answer it gets and what it leaves stored.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "board_child.h"
#include "program_version.h"
#include "raw_connection.h"
#include "support/sim_run.h"
#include "support/tape_fixtures.h"
#include "support/test_support.h"
#include "tapes/tape_format.h"
#include "verify/tape_digest.h"
#include "verify/tape_verdict.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// What `moldrake-sim --verify --json` says of a tape: the runs a board lists.
json runnerVerdict(const std::string& bytes) {
  TempDir folder;
  const fs::path file = folder.path() / "t.mdr";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the runner is started on it.
  std::ofstream(file, std::ios::binary) << bytes;
  const SimResult run = runSimArgs(folder.path(), {"--data", (sourceDir() / "data").string(),
                                                   "--verify", file.string(), "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  return json::parse(run.out);
}

// The board program on a fresh SQLite file in a folder of its own.
class SqliteBoard {
 public:
  // folder_ is set up before child_, so the database path passed to the child lies in a directory
  // that already exists. A child that gives no port makes this throw, which ends the test with the
  // child's own error text.
  explicit SqliteBoard(std::vector<std::string> extra = {})
      : child_(arguments(folder_.path(), extra)) {
    port_ = child_.port();
    if (port_ <= 0) throw std::runtime_error("the board never listened: " + child_.errorsSoFar());
  }
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(60, 0);
    return c;
  }
  httplib::Result send(const std::string& tape) const {
    return client().Post("/api/tapes", tape, "application/octet-stream");
  }
  // Throws instead of asserting, since the fatal gtest macros can't be used in a function that
  // returns a value. A count taken from this listing holds up to 100 runs, the limit it asks for.
  json board(const std::string& query = "board=all&limit=100") const {
    const httplib::Result r = client().Get("/api/board?" + query);
    if (!r || r->status != 200) throw std::runtime_error("GET /api/board failed");
    return json::parse(r->body)["runs"];
  }
  int tapeStatus(const std::string& digest) const {
    const httplib::Result r = client().Get("/api/tapes/" + digest);
    return r ? r->status : -1;
  }
  int port() const { return port_; }

 private:
  static std::vector<std::string> arguments(const fs::path& folder,
                                            const std::vector<std::string>& extra) {
    // Port 0 lets the system pick a free one, which the constructor then asks the child for. The
    // huge rate and burst keep the rate limit out of tests that send many tapes from one address.
    std::vector<std::string> args = {MOLDRAKE_BOARD_PROGRAM,
                                     "--listen",
                                     "127.0.0.1:0",
                                     "--db",
                                     "sqlite:" + (folder / "board.db").string(),
                                     "--data",
                                     (sourceDir() / "data").string(),
                                     "--rate",
                                     "1000000",
                                     "--burst",
                                     "1000000"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  // The order matters: members are built from the top and destroyed from the bottom, so the folder
  // is there before the child starts and goes away after child_ does.
  TempDir folder_;
  BoardChild child_;
  int port_ = 0;
};

// The fields a run's JSON shares between the runner's verdict and the board's answer.
json runFields(const json& run) {
  // Leaves out what the board adds, such as place, so that two runs can be compared as whole
  // objects.
  return {{"name", run["name"]},  {"score", run["score"]}, {"level", run["level"]},
          {"rows", run["rows"]},  {"seed", run["seed"]},   {"gameSeconds", run["gameSeconds"]},
          {"daily", run["daily"]}};
}

// Takes the runner's verdict as the expected answer for each tape, then sends the tape twice to
// one board shared by all four. The first answer is 201 and the second 200.
TEST(BoardEndToEnd, EachGoldenTapeIsListedWithTheRunsTheRunnerFindsAndStoredOnce) {
  SqliteBoard board;
  std::size_t listed = 0;
  for (const char* name : {"game207", "bot-seed1", "bot-seed3", "midnight"}) {
    SCOPED_TRACE(name);
    const std::string bytes = goldenTape(name);
    const json expected = runnerVerdict(bytes);
    ASSERT_TRUE(expected["accepted"].get<bool>()) << expected.dump();
    const httplib::Result first = board.send(bytes);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 201) << first->body;
    const json answer = json::parse(first->body);
    EXPECT_EQ(answer["digest"], expected["digest"]);
    ASSERT_EQ(answer["runs"].size(), expected["runs"].size());
    for (std::size_t r = 0; r < expected["runs"].size(); ++r) {
      EXPECT_EQ(runFields(answer["runs"][r]), runFields(expected["runs"][r]));
      EXPECT_TRUE(answer["runs"][r]["place"].is_number());
    }
    // A running total over the tapes: the board must grow by exactly this tape's runs, which also
    // needs the golden tapes to share no game, as a repeated game is listed once.
    listed += expected["runs"].size();
    EXPECT_EQ(board.board().size(), listed);

    // Sent again: its stored runs, and no second listing.
    const httplib::Result again = board.send(bytes);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200) << again->body;
    EXPECT_EQ(json::parse(again->body)["runs"].size(), expected["runs"].size());
    EXPECT_EQ(board.board().size(), listed);

    const httplib::Result stored =
        board.client().Get("/api/tapes/" + answer["digest"].get<std::string>());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, 200);
    // A plain comparison, so that a mismatch doesn't print two binary tapes.
    EXPECT_TRUE(stored->body == bytes) << "the tape served is not the tape sent";
  }
  // Best first over the four, as the runner's scores order them.
  const json listing = board.board();
  for (std::size_t i = 1; i < listing.size(); ++i)
    EXPECT_GE(listing[i - 1]["score"].get<int>(), listing[i]["score"].get<int>());
}

TEST(BoardEndToEnd, AGameRecordedAgainWithItsStartShiftedIsListedOnce) {
  // As a bot sending one game many times over, each copy a microsecond later than the last.
  SqliteBoard board;
  const std::string game = goldenTape("game207");
  const std::string shifted =
      editedTape(game, [](tapes::Tape& t) { t.header.startOfDayMicros += 1; });
  const httplib::Result first = board.send(game);
  const httplib::Result again = board.send(shifted);
  ASSERT_TRUE(first && again);
  ASSERT_EQ(first->status, 201) << first->body;
  ASSERT_EQ(again->status, 201) << again->body;  // another tape, kept as such
  const json run = json::parse(again->body)["runs"][0];
  EXPECT_EQ(run["key"], json::parse(first->body)["runs"][0]["key"]);
  EXPECT_EQ(run["place"], 1);
  EXPECT_EQ(board.board().size(), 1u);
  EXPECT_EQ(board.tapeStatus(verify::tapeDigest(shifted)), 200);
}

struct Refused {
  std::string what;
  std::string bytes;
  int status;
};

TEST(BoardEndToEnd, ADamagedForgedOrForeignTapeGetsItsStatusAndNothingIsStored) {
  const std::string game = goldenTape("game207");
  std::mt19937 random(21);
  std::string noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xff);
  const std::size_t limit = 64 * 1024;
  const std::vector<Refused> cases = {
      {"cut in half", game.substr(0, game.size() / 2), 422},
      {"cut before its end", editedTape(game, [](tapes::Tape& t) { t.end.reset(); }), 422},
      {"the key after the name entry changed",
       editedTape(game,
                  [](tapes::Tape& t) {
                    t.tokens[lastAnswerOf(t, tapes::Answer::Key)] =
                        tapes::Token{tapes::Answer::NoKey};
                  }),
       422},
      {"another version",
       editedTape(game, [](tapes::Tape& t) { t.header.programVersion = "9.9.9"; }), 422},
      // The score table the entry saved, claimed to be another one (a higher score's).
      {"a forged score",
       editedTape(game,
                  [](tapes::Tape& t) {
                    tapes::Token& save = t.tokens[lastAnswerOf(t, tapes::Answer::UpdatedScores)];
                    tapes::FileCall forged = *save.file;
                    forged.digest ^= 1;
                    save = tapes::fileToken(tapes::Answer::UpdatedScores, forged);
                  }),
       422},
      {"a game without a name entry",
       recordedTape("wait 3\nkey Enter\nwait 1\nkey Esc\nwait 5\n", {"--seed", "5"}), 422},
      {"random bytes", noise, 422},
      {"an empty body", "", 422},
      {"a body past the limit", game + std::string(limit, '\0'), 413},
  };
  SqliteBoard board({"--max-tape-bytes", std::to_string(limit)});
  ASSERT_LT(game.size(), limit);
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    const httplib::Result r = board.send(c.bytes);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << r->body;
    const json body = json::parse(r->body);
    // A refusal is data: the replay's reason in plain words, no program's prefix on it.
    if (c.status == 422) {
      const std::string error = body["error"].get<std::string>();
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(error.find("moldrake"), std::string::npos) << r->body;
    }
    EXPECT_EQ(board.tapeStatus(verify::tapeDigest(c.bytes)), 404);
    EXPECT_TRUE(board.board().empty());
  }
  // The board refused them for what they are, not because it refuses everything.
  EXPECT_EQ(board.send(game)->status, 201);
  EXPECT_EQ(board.board().size(), 1u);
}

TEST(BoardEndToEnd, ASlowClientSendingAWholeTapeButItsLastBytesIsCutOffWithNothingStored) {
  SqliteBoard board({"--read-timeout", "1"});
  const std::string game = goldenTape("game207");
  // Announces the full length but holds back the final byte, so the server is left waiting for it
  // until its one-second read timeout ends.
  const std::string head = "POST /api/tapes HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                           std::to_string(game.size()) + "\r\n\r\n" +
                           game.substr(0, game.size() - 1);
  const int fd = connectTo(board.port());
  ASSERT_GE(fd, 0);
  // MSG_NOSIGNAL turns a connection closed by the server into an error return instead of a SIGPIPE
  // that would end the test program.
  ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
  EXPECT_TRUE(closedWithin(fd, 30));
  ::close(fd);
  EXPECT_EQ(board.tapeStatus(verify::tapeDigest(game)), 404);
  EXPECT_TRUE(board.board().empty());
}

std::string utcDate(std::time_t when) {
  std::tm parts{};
  gmtime_r(&when, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
  return text;
}

TEST(BoardEndToEnd, ADailyRunCountsOnItsDaysBoardTheBestPerNameAndOnNoOtherDay) {
  // Played today with today's seed: the day's board keeps each name's best of them.
  const std::time_t now = std::time(nullptr);
  const std::string today = utcDate(now), yesterday = utcDate(now - 86400);
  const fs::path lowScores = sourceDir() / "tests/demos/tapes/low-scores.dat";
  const std::string entry = "key Enter\nwait 1\nkey Space\nwait 1\n";
  // Two games of the same name, one shape moved the other way in the second, and one game of
  // another name, played apart from both (the same play under another name is the same game,
  // listed once).
  const std::string day1 =
      recordedTape(midnightUpToTheEntry("type day\n" + entry), {"--daily", today}, lowScores);
  std::string otherWay = midnightUpToTheEntry("type day\n" + entry);
  otherWay.replace(otherWay.find("key Right\nkey Right\n"), 20, "key Left\nkey Left\n");
  const std::string day2 = recordedTape(otherWay, {"--daily", today}, lowScores);
  std::string oneStep = midnightUpToTheEntry("type eve\n" + entry);
  oneStep.replace(oneStep.find("key Right\nkey Right\n"), 20, "key Right\n");
  const std::string other = recordedTape(oneStep, {"--daily", today}, lowScores);
  SqliteBoard board;
  std::vector<int> dayScores;
  for (const std::string* tape : {&day1, &day2, &other}) {
    const httplib::Result r = board.send(*tape);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 201) << r->body;
    const json runs = json::parse(r->body)["runs"];
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["daily"], today);
    if (tape != &other) dayScores.push_back(runs[0]["score"].get<int>());
  }
  const json daily = board.board("board=daily&date=" + today + "&limit=100");
  ASSERT_EQ(daily.size(), 2u) << daily.dump();
  int dayBest = -1;
  for (const json& run : daily) {
    if (run["name"] == "DAY") dayBest = run["score"].get<int>();
  }
  ASSERT_NE(dayScores[0], dayScores[1]) << "the two games of one name should score apart";
  EXPECT_EQ(dayBest, std::max(dayScores[0], dayScores[1])) << daily.dump();
  EXPECT_TRUE(board.board("board=daily&date=" + yesterday + "&limit=100").empty());
  EXPECT_EQ(board.board().size(), 2u);  // each name's best of all time
  EXPECT_EQ(board.board("runs=all").size(), 3u);
}

}  // namespace
