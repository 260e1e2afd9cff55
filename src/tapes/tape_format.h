#pragma once

// The tape (.mdr): everything the device told the game during one run, in the order it was
// asked, so that another device can answer the same questions the same way and the run repeats
// bit for bit.
//
// A tape is the 8-byte magic "MDRTAPE\x1a", the format version as a varint, then chunks. A chunk
// is a type byte, the payload's length as a varint, the payload, and the payload's 32-bit FNV-1a
// (4 bytes, little end first), so a damaged or cut tape is found before it is played.
//   'H'  the header, first and once: the program's version, the time of day at the start and the
//        seed the device gave (if any).
//   'A'  answers: a count, the kinds as a byte stream packed with back-references (see below),
//        then the values of those kinds that carry one, in order. The recorder writes one chunk
//        every second or so, and before any long sleep, so a tape cut off by a crash still
//        holds all but the last moments.
//   'E'  the end, last and once: how the run ended (the program's exit status, or stopped from
//        outside) and the number of answers before it, so that a tape that lost a chunk is
//        known before it is played. A tape without one was cut off: it plays as far as it goes.
//
// Numbers are unsigned LEB128 varints; signed ones are zigzagged first.
//
// Kinds pack as bytes: 0x00-0x3F is one kind; 0x80|d (d < 0x40) repeats the last kinds from d+1
// back, and 0xC0 the same with the distance as a varint, each followed by the count as a varint.
// A run of polls that find no key, modifiers unchanged and frames taken is thereby a few bytes.
//
// New kinds may be added with new codes (below 0x40) without changing the format version: an
// older program meeting one reports that the tape was recorded by a newer version.
//
// A file operation's value (see FileCall) is the name asked, a byte of flags (bit 0: the entry's
// own spelling follows, else it is the name asked; bits 1-2: 0 done, 1 missing, 2 refused), the
// entry's spelling, the error text unless done, then for a data file read that was done its
// size and digest, and for a score file update a byte (1 when the file was read, else 0) and,
// when it was read, its bytes and the digest of the bytes the game wrote over its start. Digests
// are 8 bytes, little end first.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "machine/file_answer.h"

namespace tapes {

inline constexpr std::string_view kMagic{"MDRTAPE\x1a", 8};
inline constexpr std::uint32_t kFormatVersion = 3;
inline constexpr std::string_view kExtension = ".mdr";

// What the device answered, one code per kind. Clock readings are relative to a base both sides
// know: the deadline of the sleep since the last reading, when that lies ahead of it (a reading
// after a sleep is then a few microseconds), otherwise the last reading.
enum class Answer : std::uint8_t {
  ClockAfter = 0,        // fineMicros: value = reading - base
  ClockBefore = 1,       // fineMicros: value = base - reading (woken early by input)
  NoKey = 2,             // takeKey: none waiting
  Key = 3,               // takeKey: value = the key's length (1 to 7) | its bytes << 3
  SameShift = 4,         // shiftState: the same flags as the last reading (0 at the start)
  Shift = 5,             // shiftState: value = the flags
  Presented = 6,         // present: the frame was taken
  PresentRefused = 7,    // present: too soon after the last one
  NextPresent = 8,       // nextPresentMicros: value = zigzag(answer - last reading)
  GraphicsOpened = 9,    // openGraphics: a screen
  GraphicsRefused = 10,  // openGraphics: none
  Slept = 11,            // sleepUntil returned
  ShiftCleared = 12,     // clearShiftState
  Closed = 13,           // the call ended because the window was closed
  TonesPlayed = 14,      // not asked: value = tones the voice took from the queue during the call
                         // just answered
  ClockAgain1 = 15,      // fineMicros: reading - base is what it was 1 (2, 3, 4) readings ago; the
  ClockAgain2 = 16,      // headless clock's steady steps become a pattern of kinds that packs to
  ClockAgain3 = 17,      // nearly nothing (a chunk uses these only where it comes out smaller:
  ClockAgain4 = 18,      // with a real clock's uneven steps they would break the kinds' patterns)
  Woke = 19,             // not asked: a sleep just answered ended before its deadline (input
                         // came); value = zigzag(the clock then - its last reading), so that a
                         // replay shown at the recorded pace waits as long for a key
  // 32-63: the file operations; the value is a FileCall.
  FoundData = 32,     // findDataFile
  ReadData = 33,      // readDataFile: the bytes' size and digest, not the bytes
  UpdatedScores = 36  // updateScoreFile: the bytes read, the digest of what the game wrote
};

// Whether this program knows the kind's code.
bool knownKind(std::uint8_t code);
// Whether the kind is a note the recorder adds (TonesPlayed, Woke) rather than an answer to a call.
bool isNote(Answer kind);
// Whether the kind is followed by a value in the answers' values (a number; a FileCall for the
// file operations).
bool carriesValue(Answer kind);
bool isFileCall(Answer kind);

// A file operation as the tape holds it: the name the game asked for and the answer it got. The
// data files' bytes are not kept (the replay reads its own and checks them against the digest);
// the score file's are, since the replay never touches the player's.
struct FileCall {
  std::string asked;
  FileAnswer answer;         // bytes: UpdatedScores only, the file as read
  std::uint64_t size = 0;    // ReadData: the bytes'
  std::uint64_t digest = 0;  // ReadData: FNV-1a 64 of the bytes; UpdatedScores: of the head
  bool read = false;         // UpdatedScores: the file was read (and the head computed)
};

struct Token {
  Answer kind;
  std::uint64_t value = 0;
  // A clock reading whose step was also 1 to 4 readings ago: the writer may name it so
  // (ClockAgainN) where that makes the chunk smaller. Not itself written.
  std::uint8_t again = 0;
  // The file operations' answers (none for the other kinds).
  std::shared_ptr<const FileCall> file{};
};

// A token of a file operation.
Token fileToken(Answer kind, FileCall call);

struct TapeHeader {
  std::string programVersion;
  std::int64_t startOfDayMicros = 0;
  std::optional<std::uint64_t> seed;
  bool operator==(const TapeHeader&) const = default;
};

struct TapeEnd {
  enum class How : std::uint8_t { Exited = 0, Stopped = 1 };
  How how = How::Exited;
  int status = 0;  // Exited
  // The answers before the end (Token entries, TonesPlayed among them); the writer fills it in.
  std::uint64_t answers = 0;
};

struct Tape {
  std::uint32_t formatVersion = kFormatVersion;
  TapeHeader header;
  std::vector<Token> tokens;     // empty where the tape was scanned (scanTape), not kept
  std::uint64_t tokenCount = 0;  // the tokens the tape holds, kept or not
  std::optional<TapeEnd> end;    // none when the recording was cut off
};

// A tape that cannot be played: not a tape, a newer format, damaged or cut short.
class TapeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A tape whose bytes stop inside a chunk or before its header. `where` (" at byte 9 (...)")
// follows "the tape is cut short", or a file's name and "is cut short".
class TapeCut : public TapeError {
 public:
  explicit TapeCut(const std::string& where)
      : TapeError("the tape is cut short" + where), where_(where) {}
  const std::string& where() const { return where_; }

 private:
  std::string where_;
};

// What reading one tape whole (parseTape) may take of memory: its answers (a Token each) and its
// file answers. A few bytes of back-references can claim millions of answers, so the reader
// counts them before it takes the memory for them. 64 MiB is 1.6 million answers: some 70
// minutes at the densest pace the game asks them (a game falling at full speed, 23 000 a
// minute), hours in the window. A replay streams its answers instead (TapeStream), and this
// bounds the one chunk it holds at a time.
inline constexpr std::uint64_t kMaxTapeMemory = std::uint64_t{64} << 20;

// Reads a whole tape; throws TapeError, also where its answers would take more than
// `memoryBudget` bytes.
Tape parseTape(std::string_view bytes, std::uint64_t memoryBudget = kMaxTapeMemory);

// Reads a tape's answers one at a time, unpacking one chunk's kinds at a time (a back-reference
// never reaches into the chunk before), so that what it holds does not grow with the answers a
// tape holds: a few bytes of back-references may claim millions, and an honest tape of hours
// should replay in the memory of its bytes. `memoryBudget` bounds what one chunk takes. Throws
// TapeError as parseTape does, where it comes to the fault; `bytes` must outlive it.
class TapeStream {
 public:
  explicit TapeStream(std::string_view bytes, std::uint64_t memoryBudget = kMaxTapeMemory);
  TapeStream(TapeStream&&) noexcept;
  TapeStream& operator=(TapeStream&&) noexcept;
  ~TapeStream();

  std::uint32_t formatVersion() const;
  const TapeHeader& header() const;
  // The next token, or null after the last; it stays valid until the next call.
  const Token* next();
  // Known once next() has given null: none when the recording was cut off.
  const std::optional<TapeEnd>& end() const;
  std::uint64_t tokensRead() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Reads and checks a whole tape as parseTape does, giving `each` token in turn instead of keeping
// them (the tape's tokens stay empty; tokenCount counts them): what it takes of memory is one
// chunk's, as TapeStream. `each` may throw to stop the reading.
template <typename Each>
Tape scanTape(std::string_view bytes, Each&& each, std::uint64_t memoryBudget = kMaxTapeMemory) {
  TapeStream stream(bytes, memoryBudget);
  Tape tape;
  tape.formatVersion = stream.formatVersion();
  tape.header = stream.header();
  while (const Token* token = stream.next()) each(*token);
  tape.tokenCount = stream.tokensRead();
  tape.end = stream.end();
  return tape;
}
// The answers a tape's chunks say they hold, from their counts alone, without unpacking any (0
// for bytes that are no tape): what reading it would take, known before it is read.
std::uint64_t claimedAnswers(std::string_view bytes);

// The pieces a writer puts one after another.
std::string encodeStart();
std::string encodeHeader(const TapeHeader& header);
std::string encodeAnswers(const std::vector<Token>& tokens);
std::string encodeEnd(const TapeEnd& end);

// Helpers, exposed for the tests.
void putVarint(std::string& out, std::uint64_t value);
std::uint64_t zigzag(std::int64_t value);
std::int64_t unzigzag(std::uint64_t value);
std::uint32_t fnv1a32(std::string_view bytes);
std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t hash = 14695981039346656037ull);
std::string packKinds(const std::vector<std::uint8_t>& kinds);
// Throws TapeError when the bytes are not a packing of exactly `count` kinds.
std::vector<std::uint8_t> unpackKinds(std::string_view packed, std::size_t count);
// The same into `kinds`, whose memory is used again.
void unpackKindsInto(std::string_view packed, std::size_t count, std::vector<std::uint8_t>& kinds);

// A key as a value and back (1 to 7 bytes).
std::uint64_t packKey(std::string_view key);
std::string unpackKey(std::uint64_t value);

}  // namespace tapes
