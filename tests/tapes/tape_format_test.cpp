#include "tapes/tape_format.h"

#include <gtest/gtest.h>

#include "support/tape_fixtures.h"

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using tapes::Answer;
using tapes::Token;

bool sameFileCall(const tapes::FileCall& a, const tapes::FileCall& b) {
  return a.asked == b.asked && a.answer.name == b.answer.name && a.answer.bytes == b.answer.bytes &&
         a.answer.error == b.answer.error && a.answer.missing == b.answer.missing &&
         a.size == b.size && a.digest == b.digest && a.read == b.read;
}

bool sameTokens(const std::vector<Token>& a, const std::vector<Token>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].value != b[i].value) return false;
    // Not every token has a file call. The negations turn presence into booleans, so a call on one
    // side alone is a mismatch, and both are known to be there before either is dereferenced.
    if (!a[i].file != !b[i].file || (a[i].file && !sameFileCall(*a[i].file, *b[i].file)))
      return false;
  }
  return true;
}

FileAnswer answer(const char* name, std::string bytes = "", const char* error = "",
                  bool missing = false) {
  FileAnswer a;
  a.name = name;
  a.bytes = std::move(bytes);
  a.error = error;
  a.missing = missing;
  return a;
}

Token fileCall(Answer kind, const char* asked, FileAnswer answer, std::uint64_t size = 0,
               std::uint64_t digest = 0, bool read = false) {
  return tapes::fileToken(kind, tapes::FileCall{asked, std::move(answer), size, digest, read});
}

// A chunk made by hand, for payloads the writer never makes.
std::string chunkOf(char type, const std::string& payload) {
  std::string chunk(1, type);
  tapes::putVarint(chunk, payload.size());
  chunk += payload;
  const std::uint32_t sum = tapes::fnv1a32(payload);
  for (int s = 0; s < 32; s += 8) chunk += static_cast<char>((sum >> s) & 0xff);
  return chunk;
}

std::string answersChunk(const std::string& payload) {
  return chunkOf('A', payload);
}

// An end chunk: how (0 exited, 1 stopped, others unknown), the status and the answers' count.
std::string endChunk(int how, std::int64_t status, std::uint64_t answers) {
  std::string payload(1, static_cast<char>(how));
  tapes::putVarint(payload, tapes::zigzag(status));
  tapes::putVarint(payload, answers);
  return chunkOf('E', payload);
}

// One answer of kind `code` followed by `values`.
std::string oneAnswer(int code, const std::string& values) {
  std::string payload;
  tapes::putVarint(payload, 1);
  tapes::putVarint(payload, 1);
  payload += static_cast<char>(code);
  return answersChunk(payload + values);
}

// The tokens a stream reads from `bytes`.
std::vector<Token> streamed(const std::string& bytes) {
  std::vector<Token> tokens;
  tapes::scanTape(bytes, [&](const Token& token) { tokens.push_back(token); });
  return tokens;
}

tapes::TapeHeader sampleHeader() {
  tapes::TapeHeader header;
  header.programVersion = "9.8.7";
  header.startOfDayMicros = 86399999999;
  header.seed = 0xffffffffffffffffull;
  return header;
}

TEST(TapeFormat, EveryKindOfAnswerAndHeaderReadsBackAsWritten) {
  const std::vector<Token> answers = {
      {Answer::ClockAfter, 0},
      {Answer::ClockAfter, 1ull << 62},
      {Answer::ClockBefore, 17},
      {Answer::NoKey},
      {Answer::Key, tapes::packKey("a")},
      {Answer::Key, tapes::packKey(std::string("\0H", 2))},
      {Answer::SameShift},
      {Answer::Shift, 15},
      {Answer::Presented},
      {Answer::PresentRefused},
      {Answer::NextPresent, tapes::zigzag(-5)},
      {Answer::GraphicsOpened},
      {Answer::GraphicsRefused},
      {Answer::Slept},
      {Answer::ShiftCleared},
      {Answer::Closed},
      {Answer::TonesPlayed, 38},
      {Answer::ClockAgain3},
      // The file operations: done, missing, refused, each name
      // as asked or in the entry's own spelling.
      fileCall(Answer::FoundData, "FONT.DAT", answer("FONT.DAT")),
      fileCall(Answer::FoundData, "font.Dat",
               answer("FONT.DAT", "", "No such file or directory", true)),
      fileCall(Answer::ReadData, "SCREEN.PIC", answer("screen.pic"), 64007, 0x0123456789abcdefull),
      fileCall(Answer::ReadData, "BLOCKS.PIC",
               answer("BLOCKS.PIC", "", "not a regular file", false)),
      // The score file: read and written; read and then refused at the write; not read.
      fileCall(Answer::UpdatedScores, "scores.dat",
               answer("Scores.dat", std::string("\0\xff\x80 x", 5)), 0, ~0ull, true),
      fileCall(Answer::UpdatedScores, "scores.dat",
               answer("scores.dat", "old", "File too large", false), 0, 1, true),
      fileCall(Answer::UpdatedScores, "scores.dat",
               answer("scores.dat", "", "Permission denied", false))};
  // A long periodic stretch too, so the kinds pack with far and near repeats.
  std::vector<Token> second;
  for (int i = 0; i < 5000; ++i) {
    second.push_back({Answer::ClockAfter, static_cast<std::uint64_t>(i % 7)});
    second.push_back({Answer::NoKey});
    if (i % 100 == 0) second.push_back({Answer::Key, tapes::packKey("z")});
    second.push_back({Answer::SameShift});
    second.push_back({Answer::Slept});
  }
  const std::string bytes =
      tapes::encodeStart() + tapes::encodeHeader(sampleHeader()) + tapes::encodeAnswers(answers) +
      tapes::encodeAnswers(second) +
      tapes::encodeEnd({tapes::TapeEnd::How::Exited, 1, answers.size() + second.size()});
  const tapes::Tape tape = tapes::parseTape(bytes);
  EXPECT_EQ(tape.header, sampleHeader());
  std::vector<Token> all = answers;
  all.insert(all.end(), second.begin(), second.end());
  EXPECT_TRUE(sameTokens(tape.tokens, all));
  EXPECT_TRUE(sameTokens(streamed(bytes), all));
  ASSERT_TRUE(tape.end.has_value());
  EXPECT_EQ(tape.end->how, tapes::TapeEnd::How::Exited);
  EXPECT_EQ(tape.end->status, 1);
  // Past the values (a byte a reading, two a key), the periodic stretch's 20050 kinds cost a
  // few dozen bytes.
  EXPECT_LT(tapes::encodeAnswers(second).size(), 5000u + 2 * 50 + 100);
}

TEST(TapeFormat, KeysOfOneToSevenBytesPackIntoAValue) {
  for (const std::string& key :
       {std::string("a"), std::string("\0H", 2), std::string("\xff"), std::string("1234567")}) {
    EXPECT_EQ(tapes::unpackKey(tapes::packKey(key)), key);
  }
}

TEST(TapeFormat, KindsPackAndUnpackForAnySequence) {
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::uint8_t> kinds(random() % 3000);
    const auto alphabet = 1 + random() % 19;
    const auto period = 1 + random() % 200;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      kinds[i] = i >= period && random() % 10 != 0 ? kinds[i - period]
                                                   : static_cast<std::uint8_t>(random() % alphabet);
    }
    EXPECT_EQ(tapes::unpackKinds(tapes::packKinds(kinds), kinds.size()), kinds);
  }
}

TEST(TapeFormat, BadPackingsOfKindsAreRefused) {
  struct Case {
    const char* what;
    std::string packed;
    std::size_t count;
  };
  const Case cases[] = {
      {.what = "a repeat from before the start",
       .packed = std::string("\x02\x81\x03", 3),
       .count = 4},
      {.what = "more kinds than the count", .packed = std::string("\x02\x02\x02", 3), .count = 2},
      {.what = "fewer kinds than the count", .packed = std::string("\x02", 1), .count = 2},
      {.what = "a repeat longer than the count",
       .packed = std::string("\x02\x80\x7f", 3),
       .count = 10},
      {.what = "an unknown packing code", .packed = std::string("\x02\x41", 2), .count = 2},
      {.what = "a cut varint", .packed = std::string("\x02\x80\xff", 3), .count = 5},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(tapes::unpackKinds(c.packed, c.count), tapes::TapeError) << c.what;
  }
}

TEST(TapeFormat, DamagedTapesAreRefusedWithTheirReason) {
  const std::string good = tapes::encodeStart() + tapes::encodeHeader(sampleHeader()) +
                           tapes::encodeAnswers({{Answer::NoKey}, {Answer::ClockAfter, 300}});
  std::string newer = good;
  newer[8] = static_cast<char>(tapes::kFormatVersion + 1);  // the format version
  std::string older = good;
  older[8] = static_cast<char>(tapes::kFormatVersion - 1);
  const std::string olderSays =
      "older than this program reads (" + std::to_string(tapes::kFormatVersion) + ")";
  std::string flipped = good;
  flipped[good.size() - 6] ^= 0x10;
  const std::string start = tapes::encodeStart() + tapes::encodeHeader(sampleHeader());
  // Kind 40, a file operation this program does not know yet.
  const std::string unknownKind = start + oneAnswer(40, "");
  const std::string find = std::string(1, 8) + "FONT.DAT";  // a find's name as asked
  const std::string ended = good + endChunk(0, 0, 2);
  struct Case {
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
      {"", "not a tape"},
      {"MDRTAPE", "not a tape"},
      {"GIF89a\x01\x02\x03", "not a tape"},
      {newer, "newer"},
      {older, olderSays.c_str()},
      {good.substr(0, good.size() - 3), "cut short"},
      {good.substr(0, 9), "cut short before its header"},
      {flipped, "checksum"},
      {unknownKind, "newer version"},
      {good + good.substr(9), "a second header"},
      {start + oneAnswer(32, find + "\x08"), "a file answer that is not one"},
      {start + oneAnswer(32, find + "\x06"), "a file answer that is not one"},
      {start + oneAnswer(32, find + "\x04" + std::string(1, '\0')), "without its reason"},
      {start + oneAnswer(33, find + "\x00\x05\x01\x02"), "ends before what it holds"},
      // The end: a way of ending this program does not know, a count that is not the answers
      // before it (a chunk lost), and anything after it.
      {good + endChunk(2, 0, 2), "an unknown ending"},
      {good + endChunk(0xff, 0, 2), "an unknown ending"},
      {good + endChunk(0, 0, 1), "the end counts 1 answers, the tape holds 2"},
      {good + endChunk(0, 0, 3), "the end counts 3 answers"},
      {good + endChunk(0, 1000001, 2), "an exit status out of range"},
      {ended + tapes::encodeAnswers({{Answer::NoKey}}), "something after the end"},
      {ended + endChunk(0, 0, 2), "something after the end"},
      {ended + tapes::encodeHeader(sampleHeader()), "something after the end"},
  };
  for (const Case& c : cases) {
    // Read whole or as a stream, refused alike.
    for (const bool asStream : {false, true}) {
      SCOPED_TRACE(asStream ? "streamed" : "read whole");
      try {
        if (asStream)
          streamed(c.bytes);
        else
          tapes::parseTape(c.bytes);
        ADD_FAILURE() << "accepted: " << c.says;
      } catch (const tapes::TapeError& e) {
        EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      }
    }
  }
}

TEST(TapeFormat, ATapeCutAnywhereIsCutShortOrPlaysWithoutItsEnd) {
  const std::string head = tapes::encodeStart() + tapes::encodeHeader(sampleHeader());
  const std::string answers = tapes::encodeAnswers({{Answer::NoKey}, {Answer::Slept}});
  const std::string whole = head + answers + tapes::encodeEnd({tapes::TapeEnd::How::Exited, 0, 2});
  EXPECT_TRUE(tapes::parseTape(whole).end.has_value());
  // Between chunks (the recorder writes whole ones) the tape plays as far as it goes; anywhere
  // else it is refused as cut short, not as damaged.
  for (std::size_t cut = tapes::kMagic.size(); cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::string bytes = whole.substr(0, cut);
    if (cut == head.size() || cut == head.size() + answers.size()) {
      const tapes::Tape tape = tapes::parseTape(bytes);
      EXPECT_FALSE(tape.end.has_value());
      EXPECT_EQ(tape.tokens.size(), cut == head.size() ? 0u : 2u);
      const tapes::Tape scanned = tapes::scanTape(bytes, [](const Token&) {});
      EXPECT_FALSE(scanned.end.has_value());
      EXPECT_EQ(scanned.tokenCount, tape.tokens.size());
      continue;
    }
    for (const bool asStream : {false, true}) {
      try {
        if (asStream)
          streamed(bytes);
        else
          tapes::parseTape(bytes);
        ADD_FAILURE() << "accepted";
      } catch (const tapes::TapeCut& e) {
        EXPECT_NE(e.where().find("(the recording stopped before its end)"), std::string::npos)
            << e.what();
        EXPECT_EQ(std::string(e.what()).rfind("the tape is cut short", 0), 0u) << e.what();
      }
    }
  }
}

// A few bytes of back-references can claim millions of answers: the reader counts what the
// chunks claim, and what their file answers hold, before it takes the memory, and names the
// budget it refuses past.
TEST(TapeFormat, ATapeIsRefusedBeforeItsAnswersTakeMoreThanTheBudget) {
  const std::string attack = answersClaimingTape(sampleHeader(), 32, 1u << 20);
  EXPECT_LT(attack.size(), 600u);
  EXPECT_EQ(tapes::claimedAnswers(attack), 32u << 20);

  const std::uint64_t fitting = 1000 * sizeof(Token);
  const std::string thousand = answersClaimingTape(sampleHeader(), 2, 500);
  // One chunk of the most a chunk may hold, and one past it: refused by that bound, whatever the
  // budget.
  const std::string full = answersClaimingTape(sampleHeader(), 1, 1u << 20);
  const std::string overfull = answersClaimingTape(sampleHeader(), 1, (1u << 20) + 1);
  tapes::FileCall big{"scores.dat", answer("scores.dat", std::string(100000, 'x')), 0, 7, true};
  const std::string bigFile = tapes::encodeStart() + tapes::encodeHeader(sampleHeader()) +
                              tapes::encodeAnswers({tapes::fileToken(Answer::UpdatedScores, big)}) +
                              tapes::encodeEnd({tapes::TapeEnd::How::Exited, 0, 1});
  struct Case {
    const char* what;
    const std::string& bytes;
    std::uint64_t budget;
    const char* says;  // "" when it is read
  };
  const Case cases[] = {
      {"32 chunks of 2^20", attack, tapes::kMaxTapeMemory,
       "the tape is too large to read: its 33554432 answers would take more than the 64 MiB of "
       "memory a tape may take"},
      {"just within", thousand, fitting, ""},
      {"one answer past", thousand, fitting - 1, "its 1000 answers would take more than the"},
      {"a file answer's bytes", bigFile, 65536,
       "its file answers would take more than the 65536 bytes of memory"},
      {"a file answer within", bigFile, tapes::kMaxTapeMemory, ""},
      {"a chunk of 2^20", full, std::uint64_t{1} << 40, ""},
      {"a chunk of 2^20 + 1", overfull, std::uint64_t{1} << 40, "too many answers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      const tapes::Tape tape = tapes::parseTape(c.bytes, c.budget);
      EXPECT_STREQ(c.says, "") << "read";
      EXPECT_EQ(tape.tokens.size(), tapes::claimedAnswers(c.bytes));
    } catch (const tapes::TapeError& e) {
      EXPECT_NE(std::string(c.says), "") << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

// Streamed, a tape of millions of answers in back-references is read one chunk at a time: the
// budget bounds a chunk, not the tape, and the stream gives every answer and the end.
TEST(TapeFormat, AStreamReadsMillionsOfAnswersWithinTheBudgetOfAChunk) {
  const std::string attack = answersClaimingTape(sampleHeader(), 32, 1u << 20);
  tapes::TapeStream stream(attack);
  std::uint64_t noKeys = 0;
  while (const Token* token = stream.next()) noKeys += token->kind == Answer::NoKey ? 1 : 0;
  EXPECT_EQ(noKeys, 32u << 20);
  ASSERT_TRUE(stream.end().has_value());
  EXPECT_EQ(stream.end()->answers, 32u << 20);

  const std::string thousand = answersClaimingTape(sampleHeader(), 2, 500);
  struct Case {
    std::uint64_t budget;
    const char* says;  // "" when it is read
  };
  const Case cases[] = {
      {500, ""},
      {499,
       "the tape is too large to read: a chunk of 500 answers would take more than the 499 "
       "bytes of memory a tape may take"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget);
    try {
      EXPECT_EQ(tapes::scanTape(
                    thousand, [](const Token&) {}, c.budget)
                    .tokenCount,
                1000u);
      EXPECT_STREQ(c.says, "");
    } catch (const tapes::TapeError& e) {
      EXPECT_STREQ(e.what(), c.says);
    }
  }
}

// The golden tapes' answers, streamed as the replays take them, are the ones read whole.
TEST(TapeFormat, AStreamReadsTheGoldenTapesAsTheyReadWhole) {
  for (const char* name : {"game207", "bot-seed1", "midnight"}) {
    SCOPED_TRACE(name);
    const std::string bytes = goldenTape(name);
    EXPECT_TRUE(sameTokens(streamed(bytes), tapes::parseTape(bytes).tokens));
  }
}

// Format 2 answered the score file in two calls (a read, then a replace), which this program no
// longer asks: such a tape is refused by its format before anything is played.
TEST(TapeFormat, AFormatTwoTapeIsRefusedAsOlder) {
  std::string old(tapes::kMagic);
  tapes::putVarint(old, 2);
  old += tapes::encodeHeader(sampleHeader()) + tapes::encodeAnswers({{Answer::NoKey}});
  std::string end(1, '\1');
  tapes::putVarint(end, tapes::zigzag(0));
  try {
    tapes::parseTape(old + chunkOf('E', end));
    FAIL() << "a format-2 tape was read";
  } catch (const tapes::TapeError& e) {
    EXPECT_NE(std::string(e.what()).find("format 2, older than this program reads (3)"),
              std::string::npos)
        << e.what();
  }
}

// The signed numbers on a tape (the start of the day, a next frame's distance, an exit status)
// are zigzagged to varints and back.
TEST(TapeFormat, NegativeAndExtremeNumbersComeBackAsWritten) {
  const std::int64_t values[] = {0,  1,   -1,      2,        -2,        63,        -64,
                                 64, -65, 1000000, -1000000, INT64_MAX, INT64_MIN, INT64_MIN + 1};
  for (const std::int64_t value : values) {
    SCOPED_TRACE(value);
    EXPECT_EQ(tapes::unzigzag(tapes::zigzag(value)), value);
    tapes::TapeHeader header = sampleHeader();
    header.startOfDayMicros = value;
    const bool statusFits = value >= -1000000 && value <= 1000000;
    const tapes::Tape tape =
        tapes::parseTape(tapes::encodeStart() + tapes::encodeHeader(header) +
                         tapes::encodeEnd({tapes::TapeEnd::How::Exited,
                                           statusFits ? static_cast<int>(value) : 0, 0}));
    EXPECT_EQ(tape.header.startOfDayMicros, value);
    if (statusFits) {
      EXPECT_EQ(tape.end->status, value);
    }
  }
  // Small numbers of either sign stay small.
  EXPECT_EQ(tapes::zigzag(-1), 1u);
  EXPECT_EQ(tapes::zigzag(1), 2u);
}

}  // namespace
