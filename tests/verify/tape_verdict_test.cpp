// The verifier against the golden tapes, tapes recorded here for the purpose, and tapes damaged
// or forged from a golden one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "machine/daily_seed.h"
#include "program_version.h"
#include "scores/score_file.h"
#include "support/sim_run.h"
#include "support/tape_fixtures.h"
#include "support/test_support.h"
#include "tapes/clock_coder.h"
#include "tapes/tape_format.h"
#include "verify/tape_digest.h"
#include "verify/tape_verdict.h"
#include "verify/verdict_json.h"

namespace fs = std::filesystem;

namespace {

struct GoldenRun {
  std::string tape;
  std::string name;
  int score, level, rows;
  double gameSeconds;
  std::uint64_t seed;
};

TEST(VerifyTape, EachGoldenTapeGivesTheRunItsReplayReaches) {
  // Names, scores, levels and rows as the golden replays' own final state shows them (their
  // entryText, lastScore, level and rowsTotal lines); the game times as measured once.
  const std::vector<GoldenRun> cases = {
      {"game207", "TESTER", 1060, 2, 14, 56.463, 207},
      {"bot-seed1", "BOT 1", 1292, 2, 16, 49.488, 1},
      {"bot-seed3", "BOT 3", 1211, 2, 16, 41.524, 3},
      {"midnight", "NIGHT", 56, 4, 0, 12.761, 11},
  };
  for (const GoldenRun& c : cases) {
    SCOPED_TRACE(c.tape);
    const std::string bytes = goldenTape(c.tape);
    const verify::Verdict verdict = verify::verifyTape(bytes, committedData());
    ASSERT_TRUE(verdict.accepted) << verdict.message;
    EXPECT_EQ(verdict.message, "");
    EXPECT_EQ(verdict.version, kProgramVersion);
    EXPECT_EQ(verdict.digest, verify::tapeDigest(bytes));
    ASSERT_EQ(verdict.runs.size(), 1u);
    const verify::Run& run = verdict.runs[0];
    EXPECT_EQ(run.name, c.name);
    EXPECT_EQ(run.score, c.score);
    EXPECT_EQ(run.level, c.level);
    EXPECT_EQ(run.rows, c.rows);
    EXPECT_NEAR(static_cast<double>(run.gameMicros) / 1e6, c.gameSeconds, 0.0005);
    EXPECT_EQ(run.seed, c.seed);
    EXPECT_FALSE(run.dailyDate.has_value());
  }
}

// For a caller that took the digest itself: the same verdict, accepted or refused, but no digest.
TEST(VerifyTape, OfAKnownDigestGivesTheSameVerdictWithoutTheDigest) {
  const verify::TapeVerifier verifier(committedData());
  for (const std::string& bytes : {goldenTape("game207"), std::string("not a tape")}) {
    const verify::Verdict whole = verify::verifyTape(bytes, committedData());
    verify::Verdict known = verifier.verifyOfKnownDigest(bytes);
    EXPECT_EQ(known.digest, "");
    known.digest = whole.digest;
    EXPECT_EQ(verify::verdictJson(known), verify::verdictJson(whole));
  }
}

// An hour ago, the same time whenever asked: a file set to it again shows no change of that time.
fs::file_time_type anHourAgo() {
  static const auto at = fs::file_time_type::clock::now() - std::chrono::hours(1);
  return at;
}

// The committed data files in a folder of the test's, last changed an hour ago, so that a verifier
// keeps what it reads of them.
void agedDataFolder(const fs::path& folder) {
  copyDataFiles(folder);
  const auto at = anHourAgo();
  for (const auto& entry : fs::directory_iterator(folder)) setLastWriteTime(entry.path(), at);
  setLastWriteTime(folder, at);
}

// One verifier for tape after tape, from threads at once: each verdict is the one the tape gets
// alone, the data files' kept answers included, and a data file changed under it is seen.
TEST(VerifyTape, ASharedVerifierGivesEachTapeItsOwnVerdict) {
  TempDir dir;
  agedDataFolder(dir.path());
  FilePlaces places;
  places.dataFolder = dir.path();
  const std::vector<std::string> tapes = {goldenTape("game207"), goldenTape("midnight"),
                                          goldenTape("bot-seed1"), std::string("not a tape")};
  std::vector<std::string> alone;
  for (const std::string& bytes : tapes)
    alone.push_back(verify::verdictJson(verify::verifyTape(bytes, places)));
  const verify::TapeVerifier verifier(places);
  std::vector<std::vector<std::string>> shared(4);
  std::vector<std::thread> workers;
  for (std::size_t w = 0; w < shared.size(); ++w) {
    workers.emplace_back([&, w] {
      for (int round = 0; round < 2; ++round)
        for (const std::string& bytes : tapes)
          shared[w].push_back(verify::verdictJson(verifier.verify(bytes)));
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (const std::vector<std::string>& verdicts : shared)
    for (std::size_t i = 0; i < verdicts.size(); ++i)
      EXPECT_EQ(verdicts[i], alone[i % tapes.size()]);

  // The same size, one byte changed, and its times set back: the kept bytes are not given.
  std::string font = readFileBytes(dir.path() / "FONT.DAT");
  font[0] = font[0] == ' ' ? '\n' : ' ';
  std::ofstream(dir.path() / "FONT.DAT", std::ios::binary | std::ios::trunc) << font;
  fs::last_write_time(dir.path() / "FONT.DAT", anHourAgo());
  const verify::Verdict changed = verifier.verify(tapes[0]);
  EXPECT_FALSE(changed.accepted);
  EXPECT_EQ(changed.message, "FONT.DAT is not the one the tape was recorded with");
  EXPECT_EQ(verify::verdictJson(changed),
            verify::verdictJson(verify::verifyTape(tapes[0], places)));
}

TEST(VerifyTape, TheDigestIsSha256OfTheBytes) {
  // The standard's own test vectors.
  EXPECT_EQ(verify::tapeDigest(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(verify::tapeDigest("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The golden game tape changed by `edit` (on its answers, header or end).
std::string editedGame(const std::function<void(tapes::Tape&)>& edit) {
  tapes::Tape tape = tapes::parseTape(goldenTape("game207"));
  edit(tape);
  return encodedTape(tape);
}

struct Refusal {
  std::string what;
  std::string bytes;
  std::string lineStart;  // what the refusal's line starts with
};

TEST(VerifyTape, ADamagedOrForgedTapeIsRefusedWithItsLine) {
  const std::string game = goldenTape("game207");
  std::mt19937 random(21);
  std::string noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xff);
  const std::string divergence = "the tape ends at answer ";
  const std::vector<Refusal> cases = {
      {"empty", "", "not a tape"},
      {"random bytes", noise, "not a tape"},
      {"cut inside a chunk", game.substr(0, game.size() / 2), "the tape is cut short at"},
      {"cut before its end", editedGame([](tapes::Tape& t) { t.end.reset(); }),
       "the tape is cut short: it holds "},
      {"another version", editedGame([](tapes::Tape& t) { t.header.programVersion = "9.9.9"; }),
       std::string("the tape was recorded by version 9.9.9, and this is version ") +
           kProgramVersion},
      {"the key after the name entry taken away", editedGame([](tapes::Tape& t) {
         t.tokens[lastAnswerOf(t, tapes::Answer::Key)] = tapes::Token{tapes::Answer::NoKey};
       }),
       // Of this very version: what the game asked is the reason, not the version.
       divergence +
           "18590: the game asked for a sleep where the tape holds an update of scores.dat"},
      {"the score file's update claims another table", editedGame([](tapes::Tape& t) {
         // The table the save wrote, as a forger would have it: the digest of other bytes.
         tapes::Token& save = t.tokens[lastAnswerOf(t, tapes::Answer::UpdatedScores)];
         tapes::FileCall forged = *save.file;
         forged.digest ^= 1;
         save = tapes::fileToken(tapes::Answer::UpdatedScores, forged);
       }),
       divergence + "18590: the game wrote other bytes to scores.dat than the tape holds"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    const verify::Verdict verdict = verify::verifyTape(c.bytes, committedData());
    EXPECT_FALSE(verdict.accepted);
    EXPECT_TRUE(verdict.runs.empty());
    EXPECT_EQ(verdict.message.rfind(c.lineStart, 0), 0u) << verdict.message;
    EXPECT_EQ(verdict.message.find('\n'), std::string::npos) << verdict.message;
    EXPECT_EQ(verdict.digest, verify::tapeDigest(c.bytes));
  }
}

// The one run the replay of `bytes` reaches.
verify::Run onlyRun(const std::string& bytes) {
  const verify::Verdict verdict = verify::verifyTape(bytes, committedData());
  EXPECT_TRUE(verdict.accepted) << verdict.message;
  EXPECT_EQ(verdict.runs.size(), 1u);
  return verdict.runs.empty() ? verify::Run{} : verdict.runs[0];
}

TEST(VerifyTape, AKeyChangedWhereAnyKeyDoesTheSameGivesTheSameRun) {
  // "press any key" after the entry: another key there is no other game, so the same run.
  const std::string edited = editedGame([](tapes::Tape& t) {
    t.tokens[lastAnswerOf(t, tapes::Answer::Key)].value = tapes::packKey("x");
  });
  const verify::Verdict verdict = verify::verifyTape(edited, committedData());
  ASSERT_TRUE(verdict.accepted) << verdict.message;
  EXPECT_EQ(verdict.runs.size(), 1u);
  EXPECT_EQ(verdict.runs[0].score, 1060);
  EXPECT_EQ(verdict.runs[0].key, onlyRun(goldenTape("game207")).key);
  EXPECT_NE(verdict.digest, verify::tapeDigest(goldenTape("game207")));
}

// `bytes` written again with its answers in chunks of `chunk`, as another recording of the same
// answers could fall: each clock reading that repeats a recent step marked so that a chunk may
// name it where that packs smaller (as the recorder marks them), or with `nameRepeats` false
// every reading written as its step.
std::string rechunked(const std::string& bytes, std::size_t chunk, bool nameRepeats) {
  const tapes::Tape tape = tapes::parseTape(bytes);
  // Neither coder hears of sleeps: each step is taken from the last reading, which keeps it.
  tapes::ClockCoder decoder;
  tapes::ClockCoder encoder;
  std::vector<tapes::Token> tokens;
  for (const tapes::Token& token : tape.tokens) {
    if (!tapes::ClockCoder::isClock(token.kind)) {
      tokens.push_back(token);
      continue;
    }
    tapes::Token fresh = encoder.encode(decoder.decode(token));
    if (!nameRepeats) fresh.again = 0;
    tokens.push_back(fresh);
  }
  std::string out = tapes::encodeStart() + tapes::encodeHeader(tape.header);
  for (std::size_t from = 0; from < tokens.size(); from += chunk) {
    const auto start = tokens.begin() + static_cast<std::ptrdiff_t>(from);
    out += tapes::encodeAnswers(
        {start, start + static_cast<std::ptrdiff_t>(std::min(chunk, tokens.size() - from))});
  }
  return out + tapes::encodeEnd(*tape.end);
}

// The kinds of a tape's answers as written, ClockAgainN among them.
std::vector<tapes::Answer> writtenKinds(const std::string& bytes) {
  std::vector<tapes::Answer> kinds;
  for (const tapes::Token& token : tapes::parseTape(bytes).tokens) kinds.push_back(token.kind);
  return kinds;
}

TEST(VerifyTape, ARunsKeyIsTheGameItsTapeAnsweredHoweverItWasWrittenOrEnded) {
  const std::string game = goldenTape("game207");
  const verify::Run golden = onlyRun(game);
  EXPECT_EQ(golden.key.size(), 64u);
  EXPECT_EQ(golden.key, onlyRun(game).key);

  tapes::Tape cut = tapes::parseTape(game);
  // The tape stopped as the table the entry went to is left, by its save.
  cut.tokens.resize(lastAnswerOf(cut, tapes::Answer::UpdatedScores) + 1);
  cut.end = tapes::TapeEnd{tapes::TapeEnd::How::Stopped, 0, cut.tokens.size()};
  const struct {
    std::string what;
    std::string bytes;
    bool sameKinds;  // the clock's readings written as on the golden tape (ClockAgainN alike)
  } sameGame[] = {
      // Chunks this small name some repeats before the game's end where the recorder's did not
      // (most sizes do not).
      {"in chunks of 21 answers", rechunked(game, 21, true), false},
      {"in chunks of 53 answers", rechunked(game, 53, true), false},
      {"every clock reading as its step", rechunked(game, 64, false), false},
      {"stopped after the entry", encodedTape(cut), true},
  };
  for (const auto& c : sameGame) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(verify::tapeDigest(c.bytes), verify::tapeDigest(game));
    const std::vector<tapes::Answer> kinds = writtenKinds(c.bytes);
    const std::vector<tapes::Answer> goldenKinds = writtenKinds(game);
    EXPECT_EQ(kinds == std::vector<tapes::Answer>(
                           goldenKinds.begin(),
                           goldenKinds.begin() + static_cast<std::ptrdiff_t>(kinds.size())),
              c.sameKinds);
    const verify::Run run = onlyRun(c.bytes);
    EXPECT_EQ(run.score, golden.score);
    EXPECT_EQ(run.key, golden.key);
  }

  EXPECT_NE(onlyRun(goldenTape("bot-seed1")).key, golden.key);
}

TEST(VerifyTape, TheLimitsStopAHeavyTape) {
  const std::string game = goldenTape("game207");
  const std::uint64_t answers = tapes::parseTape(game).tokens.size();
  // The answers of the tape's largest chunk: the claims counted up to each of its bytes step up
  // by a chunk's at each chunk's end.
  std::uint64_t largestChunk = 0;
  for (std::size_t end = 1, before = 0; end <= game.size(); ++end) {
    const std::uint64_t claimed = tapes::claimedAnswers(game.substr(0, end));
    largestChunk = std::max<std::uint64_t>(largestChunk, claimed - before);
    before = claimed;
  }
  const auto limits = [](const std::function<void(verify::Limits&)>& set) {
    verify::Limits l;
    set(l);
    return l;
  };
  struct Case {
    const char* what;
    verify::Limits limits;
    std::string says;  // "" when accepted
  };
  const Case cases[] = {
      {"fewer answers", limits([&](verify::Limits& l) { l.maxAnswers = answers - 1; }),
       "the tape holds " + std::to_string(answers) + " answers, more than the " +
           std::to_string(answers - 1) + " a replay here may take"},
      // Streamed, the tape holds a chunk of its answers at a time: the memory bounds a chunk.
      {"less memory than a chunk",
       limits([&](verify::Limits& l) { l.maxTapeMemory = largestChunk - 1; }),
       "the tape is too large to read: a chunk of " + std::to_string(largestChunk) +
           " answers would take more than the " + std::to_string(largestChunk - 1) +
           " bytes of memory a tape may take"},
      {"less game time", limits([](verify::Limits& l) { l.maxGameMicros = 30 * 1000000; }),
       "the tape plays for more than the 30 s of game time a replay here may take"},
      // The game's minute asks some 18 700: in its first minute and a bit, 5000 a minute (and
      // one minute more) run out.
      {"fewer answers a minute", limits([](verify::Limits& l) { l.maxAnswersPerMinute = 5000; }),
       "the tape gives more answers than the 5000 a minute of its clock a replay here may take"},
      {"just enough", limits([&](verify::Limits& l) {
         l.maxAnswers = answers;
         l.maxTapeMemory = largestChunk;
         l.maxAnswersPerMinute = answers;
       }),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const verify::Verdict verdict = verify::verifyTape(game, committedData(), c.limits);
    EXPECT_EQ(verdict.accepted, c.says.empty());
    EXPECT_EQ(verdict.message, c.says);
  }
}

// The tape keeps the score file's bytes as the game read them, and the board keeps the tape: a
// file grown past its records leaves the game as it was, so a tape of megabytes once replayed
// and was stored. The answers of files are bounded by what the game ever reads or writes.
TEST(VerifyTape, AFileAnswerLargerThanTheGameTakesIsRefused) {
  const std::string game = goldenTape("game207");
  const auto withScores = [&](std::size_t size) {
    return editedGame([size](tapes::Tape& t) {
      for (tapes::Token& token : t.tokens) {
        if (!token.file || !token.file->read) continue;
        // Bytes past the end read as 0, so a short file filled out with 0 is the same table.
        tapes::FileCall grown = *token.file;
        grown.answer.bytes.resize(kScoreRecordSize * kScoreRecordCount, '\0');
        grown.answer.bytes.resize(size, 'x');
        token = tapes::fileToken(token.kind, grown);
      }
    });
  };
  const auto withSpelling = [&](std::size_t size) {
    return editedGame([size](tapes::Tape& t) {
      tapes::Token& find = t.tokens[lastAnswerOf(t, tapes::Answer::FoundData)];
      tapes::FileCall spelled = *find.file;
      spelled.answer.name.resize(size, 'x');
      find = tapes::fileToken(find.kind, spelled);
    });
  };
  const std::size_t firstUpdate = [&] {
    const tapes::Tape tape = tapes::parseTape(game);
    std::size_t answer = 0;
    for (const tapes::Token& token : tape.tokens) {
      if (tapes::isNote(token.kind)) continue;
      ++answer;
      if (token.kind == tapes::Answer::UpdatedScores && token.file->read) break;
    }
    return answer;
  }();
  const std::string at = "the tape's answer " + std::to_string(firstUpdate) + " holds ";
  struct Case {
    const char* what;
    std::string bytes;
    std::string says;  // "" when accepted
  };
  const Case cases[] = {
      {"a score file of 4096 bytes", withScores(4096), ""},
      {"one byte more", withScores(4097),
       at + "4097 bytes of scores.dat, more than the 4096 a score file replayed here may be"},
      {"4 MB of score file", withScores(4170000),
       at + "4170000 bytes of scores.dat, more than the 4096 a score file replayed here may be"},
      {"a data file's spelling of 4097 bytes", withSpelling(4097),
       "holds a file's name or reason of 4097 bytes, more than the 4096 one replayed here may be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const verify::Verdict verdict = verify::verifyTape(c.bytes, committedData());
    EXPECT_EQ(verdict.accepted, c.says.empty()) << verdict.message;
    EXPECT_NE(verdict.message.find(c.says), std::string::npos) << verdict.message;
  }
}

struct EntryCase {
  std::string what;
  std::string ending;
  std::string name;
};

TEST(VerifyTape, AnEntryEndedByClosingTheWindowIsARunWithTheNameAsItStood) {
  const fs::path lowScores = sourceDir() / "tests/demos/tapes/low-scores.dat";
  const std::vector<std::string> options = {"--seed", "11", "--start", "23:59:50"};
  const std::vector<EntryCase> cases = {
      {"closed with two letters typed", "type ni\nclose\nwait 1\n", "NI"},
      {"closed with nothing typed", "close\nwait 1\n", "NO NAME"},
      {"Enter on nothing typed", "key Enter\nwait 1\nkey Space\nwait 1\n", ""},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.what);
    const verify::Verdict verdict = verify::verifyTape(
        recordedTape(midnightUpToTheEntry(c.ending), options, lowScores), committedData());
    ASSERT_TRUE(verdict.accepted) << verdict.message;
    ASSERT_EQ(verdict.runs.size(), 1u);
    EXPECT_EQ(verdict.runs[0].name, c.name);
    EXPECT_EQ(verdict.runs[0].score, 56);
  }
}

TEST(VerifyTape, ATapeWithoutAFinishedNameEntryIsRefused) {
  const std::string noRun = "the tape holds no finished game with a name entry";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"the menu alone", "wait 3\n"},
      {"a game whose score does not enter the table",
       "wait 3\nkey Enter\nwait 1\nkey Esc\nwait 5\n"},
  };
  for (const auto& [what, script] : cases) {
    SCOPED_TRACE(what);
    const verify::Verdict verdict =
        verify::verifyTape(recordedTape(script, {"--seed", "5"}), committedData());
    EXPECT_FALSE(verdict.accepted);
    EXPECT_EQ(verdict.message, noRun);
  }
}

// Every game of a daily session is the day's game, so each of them names the date.
TEST(VerifyTape, EveryRunOfADailySessionNamesItsDate) {
  const CalendarDate date{2026, 12, 26};
  std::string script = midnightUpToTheEntry("type day\nkey Enter\nwait 1\nkey Space\nwait 1\n");
  // The same game again from the menu, where the cursor is back on the new game.
  const std::string::size_type game = script.find("key Up\nkey Enter\n");
  ASSERT_NE(game, std::string::npos);
  const std::string::size_type entry = script.find("type day");
  script += script.substr(game + 7, entry - game - 7) +
            "type two\nkey Enter\nwait 1\nkey Space\nwait 1\n";
  const verify::Verdict verdict =
      verify::verifyTape(recordedTape(script, {"--daily", "2026-12-26"},
                                      sourceDir() / "tests/demos/tapes/low-scores.dat"),
                         committedData());
  ASSERT_TRUE(verdict.accepted) << verdict.message;
  ASSERT_EQ(verdict.runs.size(), 2u);
  for (const verify::Run& run : verdict.runs) {
    SCOPED_TRACE(run.name);
    EXPECT_EQ(run.seed, dailySeed(date));
    EXPECT_EQ(run.dailyDate, std::optional<std::string>("2026-12-26"));
  }
}

}  // namespace
