#include "tapes/tape_format.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using tape::Answer;
using tape::Token;

bool sameFileCall(const tape::FileCall& a, const tape::FileCall& b) {
  return a.asked == b.asked && a.answer.name == b.answer.name && a.answer.bytes == b.answer.bytes &&
         a.answer.error == b.answer.error && a.answer.missing == b.answer.missing &&
         a.size == b.size && a.digest == b.digest;
}

bool sameTokens(const std::vector<Token>& a, const std::vector<Token>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].value != b[i].value) return false;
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
               std::uint64_t digest = 0) {
  return tape::fileToken(kind, tape::FileCall{asked, std::move(answer), size, digest});
}

// A chunk of answers made by hand, for payloads the writer never makes.
std::string answersChunk(const std::string& payload) {
  std::string chunk = "A";
  tape::putVarint(chunk, payload.size());
  chunk += payload;
  const std::uint32_t sum = tape::fnv1a32(payload);
  for (int s = 0; s < 32; s += 8) chunk += static_cast<char>((sum >> s) & 0xff);
  return chunk;
}

// One answer of kind `code` followed by `values`.
std::string oneAnswer(int code, const std::string& values) {
  std::string payload;
  tape::putVarint(payload, 1);
  tape::putVarint(payload, 1);
  payload += static_cast<char>(code);
  return answersChunk(payload + values);
}

tape::TapeHeader sampleHeader() {
  tape::TapeHeader header;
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
      {Answer::Key, tape::packKey("a")},
      {Answer::Key, tape::packKey(std::string("\0H", 2))},
      {Answer::SameShift},
      {Answer::Shift, 15},
      {Answer::Presented},
      {Answer::PresentRefused},
      {Answer::NextPresent, tape::zigzag(-5)},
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
      fileCall(Answer::ReadScores, "scores.dat",
               answer("Scores.dat", std::string("\0\xff\x80 x", 5))),
      fileCall(Answer::ReadScores, "scores.dat",
               answer("scores.dat", "", "No such file or directory", true)),
      fileCall(Answer::ReplacedScores, "scores.dat", answer("scores.dat"), 0, ~0ull),
      fileCall(Answer::ReplacedScores, "scores.dat",
               answer("scores.dat", "", "Permission denied", false), 0, 1)};
  // A long periodic stretch too, so the kinds pack with far and near repeats.
  std::vector<Token> second;
  for (int i = 0; i < 5000; ++i) {
    second.push_back({Answer::ClockAfter, static_cast<std::uint64_t>(i % 7)});
    second.push_back({Answer::NoKey});
    if (i % 100 == 0) second.push_back({Answer::Key, tape::packKey("z")});
    second.push_back({Answer::SameShift});
    second.push_back({Answer::Slept});
  }
  const std::string bytes = tape::encodeStart() + tape::encodeHeader(sampleHeader()) +
                            tape::encodeAnswers(answers) + tape::encodeAnswers(second) +
                            tape::encodeEnd({tape::TapeEnd::How::Exited, 1});
  const tape::Tape tape = tape::parseTape(bytes);
  EXPECT_EQ(tape.header, sampleHeader());
  std::vector<Token> all = answers;
  all.insert(all.end(), second.begin(), second.end());
  EXPECT_TRUE(sameTokens(tape.tokens, all));
  ASSERT_TRUE(tape.end.has_value());
  EXPECT_EQ(tape.end->how, tape::TapeEnd::How::Exited);
  EXPECT_EQ(tape.end->status, 1);
  // Past the values (a byte a reading, two a key), the periodic stretch's 20050 kinds cost a
  // few dozen bytes.
  EXPECT_LT(tape::encodeAnswers(second).size(), 5000u + 2 * 50 + 100);
}

TEST(TapeFormat, KeysOfOneToSevenBytesPackIntoAValue) {
  for (const std::string& key :
       {std::string("a"), std::string("\0H", 2), std::string("\xff"), std::string("1234567")}) {
    EXPECT_EQ(tape::unpackKey(tape::packKey(key)), key);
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
    EXPECT_EQ(tape::unpackKinds(tape::packKinds(kinds), kinds.size()), kinds);
  }
}

TEST(TapeFormat, BadPackingsOfKindsAreRefused) {
  struct Case {
    const char* what;
    std::string packed;
    std::size_t count;
  };
  const Case cases[] = {
      {"a repeat from before the start", std::string("\x02\x81\x03", 3), 4},
      {"more kinds than the count", std::string("\x02\x02\x02", 3), 2},
      {"fewer kinds than the count", std::string("\x02", 1), 2},
      {"a repeat longer than the count", std::string("\x02\x80\x7f", 3), 10},
      {"an unknown packing code", std::string("\x02\x41", 2), 2},
      {"a cut varint", std::string("\x02\x80\xff", 3), 5},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(tape::unpackKinds(c.packed, c.count), tape::TapeError) << c.what;
  }
}

TEST(TapeFormat, DamagedTapesAreRefusedWithTheirReason) {
  const std::string good = tape::encodeStart() + tape::encodeHeader(sampleHeader()) +
                           tape::encodeAnswers({{Answer::NoKey}, {Answer::ClockAfter, 300}});
  std::string newer = good;
  newer[8] = 3;  // the format version
  std::string older = good;
  older[8] = 1;
  std::string flipped = good;
  flipped[good.size() - 6] ^= 0x10;
  const std::string start = tape::encodeStart() + tape::encodeHeader(sampleHeader());
  // Kind 40, a file operation this program does not know yet.
  const std::string unknownKind = start + oneAnswer(40, "");
  const std::string find = std::string(1, 8) + "FONT.DAT";  // a find's name as asked
  struct Case {
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
      {"", "not a tape"},
      {"MDRTAPE", "not a tape"},
      {"GIF89a\x01\x02\x03", "not a tape"},
      {newer, "newer"},
      {older, "older than this program reads (2)"},
      {good.substr(0, good.size() - 3), "cut short"},
      {good.substr(0, 9), "no header"},
      {flipped, "checksum"},
      {unknownKind, "newer version"},
      {good + good.substr(9), "a second header"},
      {start + oneAnswer(32, find + "\x08"), "a file answer that is not one"},
      {start + oneAnswer(32, find + "\x06"), "a file answer that is not one"},
      {start + oneAnswer(32, find + "\x04" + std::string(1, '\0')), "without its reason"},
      {start + oneAnswer(33, find + "\x00\x05\x01\x02"), "cut short"},
  };
  for (const Case& c : cases) {
    try {
      tape::parseTape(c.bytes);
      ADD_FAILURE() << "accepted: " << c.says;
    } catch (const tape::TapeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

}  // namespace
