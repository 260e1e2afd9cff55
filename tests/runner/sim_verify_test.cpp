// moldrake-sim --verify and --daily, end to end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "program_version.h"
#include "support/sim_run.h"
#include "support/tape_fixtures.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

fs::path goldenTapeFile(const std::string& name) {
  return sourceDir() / "tests/demos/tapes" / (name + ".mdr");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

struct MeasuredRun {
  int status = -1;  // the exit status, or -1 where a signal ended it
  long peakKiB = 0;
  std::string err;
};

// moldrake-sim run in `folder` with `args`, its address space capped at `capBytes` (left uncapped
// under ASan, which reserves terabytes of it), and its peak resident memory.
MeasuredRun runSimCapped(const fs::path& folder, const std::vector<std::string>& args,
                         rlim_t capBytes) {
  const std::string sim = simBinary().string();
  const std::string errFile = (folder / "sim.err").string();
  std::vector<char*> argv{const_cast<char*>(sim.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = ::open("/dev/null", O_WRONLY);
    if (err < 0 || null < 0 || ::chdir(folder.c_str()) != 0) ::_exit(126);
    ::dup2(null, 1);
    ::dup2(err, 2);
    const rlimit cap{capBytes, capBytes};
    if (!kAddressSanitizer && ::setrlimit(RLIMIT_AS, &cap) != 0) ::_exit(126);
    ::execv(sim.c_str(), argv.data());
    ::_exit(127);
  }
  MeasuredRun run;
  int raw = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &raw, 0, &usage) != child) return run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.peakKiB = usage.ru_maxrss;
  run.err = readFileBytes(folder / "sim.err");
  return run;
}

TEST(SimTape, VerifyPrintsTheRunsABoardWouldList) {
  TempDir dir;
  copyDataFiles(dir.path());
  const SimResult text = runSimArgs(dir.path(), {"--verify", goldenTapeFile("game207").string()});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "1: TESTER|1060|2|14|56.463|-\n");
  EXPECT_EQ(text.err, "");

  const SimResult json =
      runSimArgs(dir.path(), {"--verify", goldenTapeFile("game207").string(), "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out.rfind("{\"accepted\":true,", 0), 0u) << json.out;
  EXPECT_NE(json.out.find("\"name\":\"TESTER\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"score\":1060"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"seed\":\"00000000000000cf\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"daily\":null"), std::string::npos) << json.out;
}

TEST(SimTape, VerifyRefusesABadTapeWithItsLineAndStatusThree) {
  TempDir dir;
  copyDataFiles(dir.path());
  const std::string bytes = readFileBytes(goldenTapeFile("game207"));
  std::ofstream(dir.path() / "cut.mdr", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  const SimResult text = runSimArgs(dir.path(), {"--verify", "cut.mdr"});
  EXPECT_EQ(text.status, 3);
  EXPECT_EQ(text.out, "");
  EXPECT_EQ(text.err.rfind("moldrake: the tape is cut short at byte ", 0), 0u) << text.err;

  const SimResult json = runSimArgs(dir.path(), {"--verify", "cut.mdr", "--json"});
  EXPECT_EQ(json.status, 3);
  EXPECT_EQ(json.err, text.err);
  EXPECT_EQ(json.out.rfind("{\"accepted\":false,", 0), 0u) << json.out;
  EXPECT_NE(json.out.find("\"runs\":[]"), std::string::npos) << json.out;

  const SimResult missing = runSimArgs(dir.path(), {"--verify", "none.mdr"});
  EXPECT_EQ(missing.status, 3);
  EXPECT_EQ(missing.err.rfind("moldrake: none.mdr: ", 0), 0u) << missing.err;
}

// The verdict quotes the tape's own text, which may be any bytes: --json prints the refusal
// with those bytes replaced, as valid JSON, rather than failing on them.
TEST(SimTape, VerifyJsonPrintsTheRefusalOfATapeWhoseTextIsNotUtf8) {
  TempDir dir;
  copyDataFiles(dir.path());
  const std::string bytes =
      editedTape(readFileBytes(goldenTapeFile("game207")),
                 [](tapes::Tape& tape) { tape.header.programVersion = "9\xff\xc3"; });
  std::ofstream(dir.path() / "bytes.mdr", std::ios::binary) << bytes;
  const SimResult json = runSimArgs(dir.path(), {"--verify", "bytes.mdr", "--json"});
  EXPECT_EQ(json.status, 3) << json.err;
  EXPECT_EQ(json.out.rfind("{\"accepted\":false,", 0), 0u) << json.out;
  // Each byte that is no UTF-8 shows as U+FFFD.
  EXPECT_NE(json.out.find("\"version\":\"9\xef\xbf\xbd\xef\xbf\xbd\""), std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("recorded by version 9\xef\xbf\xbd\xef\xbf\xbd,"), std::string::npos)
      << json.out;
}

// A tape of 500 bytes that claims 2^25 answers once took 1.3 GB of the verifier before it was
// refused, and three at once brought the board down: its answers are read as the replay comes to
// them, a chunk at a time, and the first one is not what the game asks.
TEST(SimTape, VerifyReadsATapeClaimingMillionsOfAnswersWithinLittleMemory) {
  TempDir dir;
  copyDataFiles(dir.path());
  tapes::TapeHeader header;
  header.programVersion = kProgramVersion;
  header.seed = 1;
  std::ofstream(dir.path() / "claims.mdr", std::ios::binary)
      << answersClaimingTape(header, 32, 1u << 20);
  const MeasuredRun run = runSimCapped(dir.path(), {"--verify", "claims.mdr"}, rlim_t{512} << 20);
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(run.err,
            "moldrake: the tape ends at answer 1: the game asked for a clock reading where the "
            "tape holds a key\n");
  EXPECT_LT(run.peakKiB, 256 * 1024);
}

// The midnight game's tape, idling at its name entry until it holds about `answers` answers: the
// polls of the clock and the keys that repeat there while the entry waits for its first key are
// written again and again before it, in chunks of 2^16 as a recorder would, nearly all of each
// chunk a back-reference.
std::string idlingAtTheEntry(std::uint64_t answers) {
  const tapes::Tape golden = tapes::parseTape(readFileBytes(goldenTapeFile("midnight")));
  const std::vector<tapes::Token>& tokens = golden.tokens;
  // The entry opens with the score file read (the update before the one that saves the name), and
  // waits for its first key.
  std::size_t at = lastAnswerOf(golden, tapes::Answer::UpdatedScores);
  while (tokens[--at].kind != tapes::Answer::UpdatedScores) {
  }
  while (tokens[at].kind != tapes::Answer::Key) ++at;
  const auto same = [&](std::size_t a, std::size_t b) {
    return tokens[a].kind == tokens[b].kind && tokens[a].value == tokens[b].value;
  };
  // The last place before it where the answers have repeated with a short period three times.
  const auto repeats = [&](std::size_t end, std::size_t p) {
    for (std::size_t i = end - 2 * p; i < end; ++i)
      if (!same(i, i - p)) return false;
    return true;
  };
  std::size_t period = 0;
  for (; period == 0; --at) {
    for (std::size_t p = 1; p <= 32 && period == 0; ++p)
      if (repeats(at, p)) period = p;
  }
  ++at;
  std::string bytes = tapes::encodeStart() + tapes::encodeHeader(golden.header);
  std::vector<tapes::Token> chunk;
  std::uint64_t written = 0;
  const auto put = [&](const tapes::Token& token) {
    chunk.push_back(token);
    if (chunk.size() < (1u << 16)) return;
    bytes += tapes::encodeAnswers(chunk);
    written += chunk.size();
    chunk.clear();
  };
  for (std::size_t i = 0; i < at; ++i) put(tokens[i]);
  while (written + chunk.size() + period + (tokens.size() - at) <= answers) {
    for (std::size_t i = at - period; i < at; ++i) put(tokens[i]);
  }
  for (std::size_t i = at; i < tokens.size(); ++i) put(tokens[i]);
  if (!chunk.empty()) bytes += tapes::encodeAnswers(chunk);
  tapes::TapeEnd end = *golden.end;
  end.answers = written + chunk.size();
  return bytes + tapes::encodeEnd(end);
}

// A long tape replays in the memory of its bytes and of a chunk, not of its answers: 2^24 answers
// (once 512 MiB of tokens, refused) take no more than 2^20 do but for their longer tape. Both
// idle for longer than the four hours of game time a verifier gives a tape, which stops them.
TEST(SimTape, VerifyOfManyAnswersTakesNoMoreMemoryThanOfFewer) {
  TempDir dir;
  copyDataFiles(dir.path());
  long peakKiB[2] = {};
  long tapeKiB[2] = {};
  const std::uint64_t answers[2] = {std::uint64_t{1} << 20, std::uint64_t{1} << 24};
  // Both written before either runs: a child's peak counts what this process held when it forked.
  for (int i = 0; i < 2; ++i) {
    const std::string bytes = idlingAtTheEntry(answers[i]);
    EXPECT_LE(tapes::claimedAnswers(bytes), answers[i]);
    EXPECT_GT(tapes::claimedAnswers(bytes), answers[i] - 64);
    std::ofstream(dir.path() / ("idle" + std::to_string(i) + ".mdr"), std::ios::binary) << bytes;
    tapeKiB[i] = static_cast<long>(bytes.size() / 1024);
  }
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(answers[i]);
    const MeasuredRun run = runSimCapped(
        dir.path(), {"--verify", "idle" + std::to_string(i) + ".mdr"}, rlim_t{512} << 20);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err,
              "moldrake: the tape plays for more than the 14400 s of game time a replay here may "
              "take\n");
    peakKiB[i] = run.peakKiB;
  }
  // The longer tape's own bytes (some 1 MiB) are all it takes more, and a few pages.
  EXPECT_LT(peakKiB[1] - peakKiB[0], tapeKiB[1] - tapeKiB[0] + 2048)
      << peakKiB[0] << " KiB against " << peakKiB[1] << " for tapes of " << tapeKiB[0] << " and "
      << tapeKiB[1] << " KiB";
}

TEST(SimTape, VerifyTakesNoScriptNorItsOptions) {
  TempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--verify", "t.mdr", "--seed", "3"},
        std::vector<std::string>{"--verify", "t.mdr", "script.sim"},
        std::vector<std::string>{"--json", "script.sim"}}) {
    const SimResult r = runSimArgs(dir.path(), args);
    EXPECT_EQ(r.status, 2) << args[2];
    EXPECT_NE(r.err.find("see --help"), std::string::npos) << r.err;
  }
}

using Shapes = std::pair<std::string, std::string>;

// The first shape and the next one, as the `state` line prints them, of each of `games` games
// played in one session with the day's seed, each begun at once and ended at once with Esc.
std::vector<Shapes> firstShapes(const std::string& date, int games = 1) {
  TempDir dir;
  copyDataFiles(dir.path());
  std::string script = "wait 3\n";
  for (int game = 0; game < games; ++game)
    script += "key Enter\nwait 0.2\nstate\nkey Esc\nwait 5\n";  // the menu again
  const SimResult r = runSim(dir.path(), script, {"--daily", date});
  EXPECT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line, piece;
  std::vector<Shapes> shapes;
  while (std::getline(lines, line)) {
    if (line.rfind("pieceType: ", 0) == 0) piece = line;
    if (line.rfind("nextPiece: ", 0) == 0) shapes.emplace_back(piece, line);
  }
  EXPECT_EQ(shapes.size(), static_cast<std::size_t>(games)) << r.out;
  return shapes;
}

TEST(Sim, TheSameDayGivesTheSameFirstShapes) {
  EXPECT_EQ(firstShapes("2026-12-26"), firstShapes("2026-12-26"));
  std::set<std::vector<Shapes>> seen;
  for (const char* date : {"2026-12-26", "2026-12-27", "2027-01-01", "2031-06-15"})
    seen.insert(firstShapes(date));
  EXPECT_GT(seen.size(), 1u);  // four days, not one game

  TempDir dir;
  const SimResult wrong = runSimArgs(dir.path(), {"--daily", "2026-02-30", "-"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.err,
            "moldrake-sim: --daily takes a date, YYYY-MM-DD, not \"2026-02-30\"; see --help\n");
  // Two seeds for one run: the command line says which two.
  const SimResult both = runSimArgs(dir.path(), {"--seed", "3", "--daily", "2026-12-26", "-"});
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.err, "moldrake-sim: --daily contradicts --seed; see --help\n");
}

TEST(Sim, EveryGameOfADailySessionBeginsWithTheDaysShapes) {
  for (const char* date : {"2026-12-26", "2027-01-04"}) {
    SCOPED_TRACE(date);
    const std::vector<Shapes> one = firstShapes(date);
    ASSERT_EQ(one.size(), 1u);
    for (int games : {2, 3})
      EXPECT_EQ(firstShapes(date, games),
                std::vector<Shapes>(static_cast<std::size_t>(games), one[0]));
  }
}

}  // namespace
