/*
 * Writes and reads recorded tapes as checksummed chunks. On the writing side the results of
 * encodeStart, encodeHeader, encodeAnswers and encodeEnd are joined in that order, with one
 * answers chunk for each batch of tokens. On the reading side TapeStream walks the chunks with two
 * cursors, one over the tape and one over the current chunk's payload, and hands out tokens by
 * pairing unpacked kinds with the values behind them. parseTape sits on top of that and keeps the
 * tokens, after counting what they would take of memory. The two sides share the field order and
 * carriesValue, so a change to one needs the same change in the other.
 */
#include "tapes/tape_format.h"

#include <algorithm>
#include <utility>

namespace tapes {

namespace {

// Far more than any chunk the recorder writes (a second of play), and a bound on the kinds one
// chunk unpacks into memory at a time.
constexpr std::uint64_t kMaxChunkTokens = 1u << 20;
constexpr std::size_t kMaxDistance = 1024;  // how far back the packer looks for a repeat
// Distances 1 to 64 fit, less one, in the low six bits of a single code byte; longer ones need a
// varint of their own.
constexpr std::size_t kShortDistances = 0x40;

constexpr const char* kRecordingStopped = " (the recording stopped before its end)";

// Reads the pieces of a byte string, naming where it fails. The whole tape's bytes end early
// where the recording stopped; a chunk's (whose checksum matched) only where it was written wrong.
class Cursor {
 public:
  enum class Of { Tape, Chunk };
  // `offset` is where `bytes` begins in the tape, so that a cursor over one chunk still reports
  // positions counted from the tape's start.
  Cursor(std::string_view bytes, std::size_t offset, Of of = Of::Chunk)
      : bytes_(bytes), offset_(offset), of_(of) {}

  bool atEnd() const { return pos_ >= bytes_.size(); }
  std::size_t position() const { return offset_ + pos_; }

  std::uint8_t byte() {
    if (atEnd()) cutShort();
    return static_cast<std::uint8_t>(bytes_[pos_++]);
  }
  // Seven bits a byte, lowest first, the top bit saying that more follow: 0xAC 0x02 gives 44 + (2
  // << 7) = 300.
  std::uint64_t varint() {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
      const std::uint8_t b = byte();
      // Nine bytes fill 63 bits, so the tenth may add one bit and no more; the check after it
      // refuses an eleventh byte, whose shift would pass the width of the value.
      if (shift == 63 && (b & 0x7e) != 0) fail("a number too large");
      value |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if ((b & 0x80) == 0) return value;
      if (shift >= 63) fail("a number too large");
    }
  }
  std::string_view take(std::uint64_t n) {
    // Compared with what is left rather than adding n to pos_, since n comes from the tape and can
    // be near 2^64, where the sum would wrap.
    if (n > bytes_.size() - pos_) cutShort();
    const std::string_view part = bytes_.substr(pos_, static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return part;
  }
  std::string text() { return std::string(take(varint())); }

  // Bytes running out mean two things: in the tape, a recording that stopped (TapeCut, which a
  // caller can tell apart); in a chunk, contents that disagree with their own lengths.
  [[noreturn]] void cutShort() const {
    if (of_ == Of::Chunk) fail("it ends before what it holds");
    throw TapeCut(" at byte " + std::to_string(offset_ + bytes_.size()) + kRecordingStopped);
  }
  [[noreturn]] void fail(const std::string& what) const {
    throw TapeError("the tape is damaged at byte " + std::to_string(position()) + " (" + what +
                    ")");
  }

 private:
  std::string_view bytes_;
  std::size_t offset_;
  Of of_;
  std::size_t pos_ = 0;
};

std::string memoryText(std::uint64_t bytes) {
  if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// The memory a tape being read takes, counted before it is taken. A file answer is an object of
// its own, shared by the copies of its token, and holds its texts.
class MemoryUse {
 public:
  // The fixed charge for one file answer; the lengths of its texts are added by the caller through
  // textsSize.
  static constexpr std::uint64_t kPerFileCall = sizeof(FileCall) + 32;

  explicit MemoryUse(std::uint64_t budget) : budget_(budget) {}

  void takeTokens(std::uint64_t count) {
    // Dividing what is left avoids the overflow that count * sizeof(Token) could meet. used_ never
    // passes budget_, so the subtraction cannot wrap.
    if (count > (budget_ - used_) / sizeof(Token)) {
      refuse("its " + std::to_string(count) + " answers would take more than the " +
             memoryText(budget_) + " of memory a tape may take");
    }
    used_ += count * sizeof(Token);
  }
  void takeFileBytes(std::uint64_t bytes) {
    if (bytes > budget_ - used_) {
      refuse("its file answers would take more than the " + memoryText(budget_) +
             " of memory a tape may take");
    }
    used_ += bytes;
  }

 private:
  [[noreturn]] static void refuse(const std::string& why) {
    throw TapeError("the tape is too large to read: " + why);
  }

  std::uint64_t budget_;
  std::uint64_t used_ = 0;
};

// The answers the chunks from `top` on say they hold. It stops at the first chunk that cannot be
// walked: the reading proper says why.
std::uint64_t answersFrom(Cursor top) {
  // `top` is a copy, so the caller's cursor stays where it was. Checksums are skipped, not
  // compared: the result is what the chunks claim, not what they prove to hold.
  std::uint64_t claimed = 0;
  try {
    while (!top.atEnd()) {
      const char type = static_cast<char>(top.byte());
      const std::string_view payload = top.take(top.varint());
      top.take(4);
      if (type != 'A') continue;
      // The offset can be 0 because a failure here is caught below and its message dropped. The
      // sum so far is then returned.
      Cursor in(payload, 0);
      const std::uint64_t count = in.varint();
      if (count > kMaxChunkTokens) break;
      claimed += count;  // at most 2^20 a chunk, so no overflow in fewer than 2^44 chunks
    }
  } catch (const TapeError&) {
  }
  return claimed;
}

void putText(std::string& out, std::string_view text) {
  putVarint(out, text.size());
  out += text;
}

// The checksum covers the payload alone, not the type byte or the length; nextChunk computes it
// over the same range.
std::string chunk(char type, const std::string& payload) {
  std::string out(1, type);
  putVarint(out, payload.size());
  out += payload;
  const std::uint32_t sum = fnv1a32(payload);
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((sum >> shift) & 0xff);
  return out;
}

TapeHeader readHeader(Cursor& in) {
  TapeHeader header;
  header.programVersion = in.text();
  header.startOfDayMicros = unzigzag(in.varint());
  // The byte before the seed tells a seed of 0 from no seed at all.
  if (in.byte() != 0) header.seed = in.varint();
  if (!in.atEnd()) in.fail("more in the header than it holds");
  return header;
}

void putDigest(std::string& out, std::uint64_t digest) {
  for (int shift = 0; shift < 64; shift += 8) out += static_cast<char>((digest >> shift) & 0xff);
}

std::uint64_t readDigest(Cursor& in) {
  std::uint64_t digest = 0;
  for (int shift = 0; shift < 64; shift += 8)
    digest |= static_cast<std::uint64_t>(in.byte()) << shift;
  return digest;
}

constexpr std::uint8_t kOwnSpelling = 1;
constexpr int kStatusShift = 1;
// The status sits above the spelling bit in the flags byte: a missing entry with its own spelling
// is 1 | (1 << 1) = 3, a refused one without is 2 << 1 = 4.
enum FileStatus : std::uint8_t { kDone = 0, kMissing = 1, kRefused = 2 };

// Writes the fields in the order readFileCall takes them. An answer that is not ok must carry an
// error text, because the reader refuses a failure with an empty one.
void putFileCall(std::string& out, Answer kind, const FileCall& call) {
  const FileAnswer& a = call.answer;
  const FileStatus status = a.ok() ? kDone : a.missing ? kMissing : kRefused;
  putText(out, call.asked);
  const bool ownSpelling = a.name != call.asked;
  out += static_cast<char>((ownSpelling ? kOwnSpelling : 0) | (status << kStatusShift));
  if (ownSpelling) putText(out, a.name);
  if (status != kDone) putText(out, a.error);
  if (kind == Answer::ReadData && status == kDone) {
    putVarint(out, call.size);
    putDigest(out, call.digest);
  }
  // Unlike the size and digest of a data read, the `read` byte is written whatever the status, so
  // a failed update can still hold the bytes that were read.
  if (kind == Answer::UpdatedScores) {
    out += static_cast<char>(call.read ? 1 : 0);
    if (call.read) {
      putText(out, a.bytes);
      putDigest(out, call.digest);
    }
  }
}

FileCall readFileCall(Cursor& in, Answer kind) {
  FileCall call;
  FileAnswer& a = call.answer;
  call.asked = in.text();
  const std::uint8_t flags = in.byte();
  const unsigned status = flags >> kStatusShift;
  // Flags above 7 have bits nobody assigned, and 6 or 7 would give status 3, past kRefused. Both
  // are refused rather than misread as another answer.
  if ((flags & ~(kOwnSpelling | (3u << kStatusShift))) != 0 || status > kRefused)
    in.fail("a file answer that is not one");
  a.name = (flags & kOwnSpelling) != 0 ? in.text() : call.asked;
  if (status != kDone) {
    a.error = in.text();
    a.missing = status == kMissing;
    if (a.error.empty()) in.fail("a failed file operation without its reason");
  }
  if (kind == Answer::ReadData && status == kDone) {
    call.size = in.varint();
    call.digest = readDigest(in);
  }
  if (kind == Answer::UpdatedScores) {
    const std::uint8_t read = in.byte();
    if (read > 1) in.fail("a file answer that is not one");
    call.read = read == 1;
    if (call.read) {
      a.bytes = in.text();
      call.digest = readDigest(in);
    }
  }
  return call;
}

std::uint64_t textsSize(const FileCall& call) {
  return call.asked.size() + call.answer.name.size() + call.answer.error.size() +
         call.answer.bytes.size();
}

}  // namespace

// The codes known are 0 to 19, 32, 33 and 36. A kind added after Woke needs this bound moved, or
// readToken will report it as coming from a newer version.
bool knownKind(std::uint8_t code) {
  return code <= static_cast<std::uint8_t>(Answer::Woke) || isFileCall(static_cast<Answer>(code));
}

bool isNote(Answer kind) {
  return kind == Answer::TonesPlayed || kind == Answer::Woke;
}

bool isFileCall(Answer kind) {
  return kind == Answer::FoundData || kind == Answer::ReadData || kind == Answer::UpdatedScores;
}

// The call is moved into a shared constant object, so copying the token copies a pointer and not
// the texts.
Token fileToken(Answer kind, FileCall call) {
  Token token{kind, 0};
  token.file = std::make_shared<const FileCall>(std::move(call));
  return token;
}

// Both answersPayload and readToken ask this to decide whether a value follows. A kind with a
// value that is left out here would put all later values of its chunk out of step. The ClockAgain
// kinds carry none: the kind itself says which earlier step to repeat.
bool carriesValue(Answer kind) {
  if (isFileCall(kind)) return true;
  switch (kind) {
    case Answer::ClockAfter:
    case Answer::ClockBefore:
    case Answer::Key:
    case Answer::Shift:
    case Answer::NextPresent:
    case Answer::TonesPlayed:
    case Answer::Woke:
      return true;
    default:
      return false;
  }
}

// 300 becomes 0xAC (its low seven bits, 0x2C, with the top bit set) and then 0x02; 0 still takes
// one byte.
void putVarint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out += static_cast<char>((value & 0x7f) | 0x80);
    value >>= 7;
  }
  out += static_cast<char>(value);
}

// Folds the sign into the lowest bit so that small negative numbers stay short as varints: 0, -1,
// 1, -2 become 0, 1, 2, 3. Shifting by 63 gives all ones for a negative value and zero otherwise.
std::uint64_t zigzag(std::int64_t value) {
  return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

// The low bit, negated, is the mask that turns the rest back: for 3, 1 ^ -1 = -2.
std::int64_t unzigzag(std::uint64_t value) {
  return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

std::uint32_t fnv1a32(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  // The cast matters where char is signed: a byte of 0x80 or more would otherwise be sign-extended
  // and change the upper bits of the hash.
  for (char c : bytes) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
  return hash;
}

// Passing an earlier result as `hash` goes on from it, so hashing two pieces in turn gives the
// same as hashing them joined.
std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t hash) {
  for (char c : bytes) hash = (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
  return hash;
}

// Greedy: at each place it takes the longest repeat if that pays, else writes the kind as it is.
// Kinds must be below 0x40, or they would read back as codes. Ten kinds of 2 pack to 02 80 09: one
// literal, then distance 1 for 9 more.
std::string packKinds(const std::vector<std::uint8_t>& kinds) {
  std::string out;
  const std::size_t n = kinds.size();
  std::size_t i = 0;
  while (i < n) {
    // The longest repeat of what follows among the recent kinds (overlapping is allowed, so a
    // pattern of period p repeats from distance p to the end of the run).
    std::size_t bestLength = 0, bestDistance = 0;
    const std::size_t reach = std::min(i, kMaxDistance);
    for (std::size_t d = 1; d <= reach; ++d) {
      std::size_t length = 0;
      while (i + length < n && kinds[i + length] == kinds[i + length - d]) ++length;
      // Strictly longer, so that of equal repeats the nearest wins, which is the one likeliest to
      // have the short form.
      if (length > bestLength) {
        bestLength = length;
        bestDistance = d;
        // A repeat that reaches the end cannot be beaten, so the farther distances need no trying.
        if (i + length == n) break;
      }
    }
    // The bytes a repeat takes while its length fits one varint byte: code and length, or code, up
    // to two bytes of distance, and length. A repeat no longer than that saves nothing over
    // literals. With no match, the length is 0 and a literal follows.
    const std::size_t cost = bestDistance <= kShortDistances ? 2 : 4;
    if (bestLength > cost) {
      if (bestDistance <= kShortDistances) {
        // Distance 1 is 0x80 and distance 64 is 0xBF, just below the 0xC0 of the long form.
        out += static_cast<char>(0x80 | (bestDistance - 1));
      } else {
        out += static_cast<char>(0xC0);
        putVarint(out, bestDistance);
      }
      putVarint(out, bestLength);
      i += bestLength;
    } else {
      out += static_cast<char>(kinds[i]);
      ++i;
    }
  }
  return out;
}

std::vector<std::uint8_t> unpackKinds(std::string_view packed, std::size_t count) {
  std::vector<std::uint8_t> kinds;
  // The first reservation is capped at 65536, so a large `count` does not take memory before the
  // packed bytes bear it out.
  kinds.reserve(std::min<std::size_t>(count, 1u << 16));
  unpackKindsInto(packed, count, kinds);
  return kinds;
}

// Undoes packKinds, keeping kinds.size() <= count throughout; the check on the length relies on
// that for its subtraction not to wrap.
void unpackKindsInto(std::string_view packed, std::size_t count, std::vector<std::uint8_t>& kinds) {
  kinds.clear();
  Cursor in(packed, 0);
  while (!in.atEnd()) {
    const std::uint8_t op = in.byte();
    if (op < 0x40) {
      if (kinds.size() >= count) throw TapeError("more kinds than answers");
      kinds.push_back(op);
      continue;
    }
    // Codes 0x40 to 0x7F and 0xC1 to 0xFF have no meaning in this format.
    if ((op & 0xC0) == 0x40 || (op >= 0xC0 && op != 0xC0))
      throw TapeError("an unknown packing code");
    const std::uint64_t distance = op == 0xC0 ? in.varint() : (op & 0x3f) + 1u;
    const std::uint64_t length = in.varint();
    // A distance of 0 would read one past the last kind, and one beyond kinds.size() before the
    // first.
    if (distance == 0 || distance > kinds.size()) throw TapeError("a repeat from before the start");
    if (length > count - kinds.size()) throw TapeError("more kinds than answers");
    const auto back = static_cast<std::size_t>(distance);  // at most kinds.size(), checked above
    // One kind at a time, with the size read anew, so that a repeat may run into what it has just
    // added: after a single 2, distance 1 and length 9 give ten of them.
    for (std::uint64_t k = 0; k < length; ++k) kinds.push_back(kinds[kinds.size() - back]);
  }
  if (kinds.size() != count) throw TapeError("fewer kinds than answers");
}

// The length goes in the low three bits and the bytes above it, first byte lowest: "A" is 1 | (65
// << 3) = 521. Seven bytes use 59 bits; a longer key is cut to its first seven. An empty key gives
// 0, which readToken refuses as a Key.
std::uint64_t packKey(std::string_view key) {
  const std::size_t n = std::min<std::size_t>(key.size(), 7);
  std::uint64_t value = n;
  for (std::size_t i = 0; i < n; ++i)
    value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(key[i])) << (3 + 8 * i);
  return value;
}

std::string unpackKey(std::uint64_t value) {
  const std::size_t n = static_cast<std::size_t>(value & 7);
  std::string key;
  for (std::size_t i = 0; i < n; ++i) key += static_cast<char>((value >> (3 + 8 * i)) & 0xff);
  return key;
}

std::string encodeStart() {
  std::string out(kMagic);
  putVarint(out, kFormatVersion);
  return out;
}

std::string encodeHeader(const TapeHeader& header) {
  std::string payload;
  putText(payload, header.programVersion);
  putVarint(payload, zigzag(header.startOfDayMicros));
  payload += static_cast<char>(header.seed ? 1 : 0);
  if (header.seed) putVarint(payload, *header.seed);
  return chunk('H', payload);
}

namespace {

// Builds the kinds and the values side by side, since the reader needs the whole list of kinds
// before the first value. With `nameRepeats`, a token whose `again` is 1 to 4 is written as the
// ClockAgain kind of that number and its value is left out: 3 gives 15 + 3 - 1 = 17.
std::string answersPayload(const std::vector<Token>& tokens, bool nameRepeats) {
  std::vector<std::uint8_t> kinds;
  std::string values;
  kinds.reserve(tokens.size());
  for (const Token& token : tokens) {
    if (nameRepeats && token.again >= 1 && token.again <= 4) {
      kinds.push_back(
          static_cast<std::uint8_t>(static_cast<int>(Answer::ClockAgain1) + token.again - 1));
      continue;
    }
    kinds.push_back(static_cast<std::uint8_t>(token.kind));
    if (!carriesValue(token.kind)) continue;
    if (isFileCall(token.kind)) {
      putFileCall(values, token.kind, token.file ? *token.file : FileCall{});
    } else if (token.kind == Answer::Shift) {
      // One raw byte, not a varint, as readToken expects; flags above the low eight bits are not
      // kept.
      values += static_cast<char>(token.value & 0xff);
    } else {
      putVarint(values, token.value);
    }
  }
  std::string payload;
  putVarint(payload, tokens.size());
  putText(payload, packKinds(kinds));
  payload += values;
  return payload;
}

}  // namespace

// Packs the tokens both ways and keeps the smaller, the plain form on a tie. Nothing marks the
// choice, as the kinds themselves show it. The caller must keep a batch within kMaxChunkTokens,
// since startAnswers refuses a larger one.
std::string encodeAnswers(const std::vector<Token>& tokens) {
  std::string plain = answersPayload(tokens, false);
  std::string named = answersPayload(tokens, true);
  return chunk('A', named.size() < plain.size() ? named : plain);
}

// `answers` must be the total over all the answers chunks written before, and `status` within a
// million of 0, or readEnd refuses the tape.
std::string encodeEnd(const TapeEnd& end) {
  std::string payload(1, static_cast<char>(end.how));
  putVarint(payload, zigzag(end.status));
  putVarint(payload, end.answers);
  return chunk('E', payload);
}

// Needs the magic and a readable version number, but does not compare the version; parseTape does
// that first, so that a tape in another format is reported as such and not counted by this one's
// layout.
std::uint64_t claimedAnswers(std::string_view bytes) {
  if (bytes.size() < kMagic.size() || bytes.substr(0, kMagic.size()) != kMagic) return 0;
  Cursor top(bytes.substr(kMagic.size()), kMagic.size(), Cursor::Of::Tape);
  try {
    top.varint();
  } catch (const TapeError&) {
    return 0;
  }
  return answersFrom(top);
}

namespace {

// `top` must stand just after the magic; it is left at the first chunk.
std::uint32_t readFormat(std::string_view bytes, Cursor& top) {
  if (bytes.size() < kMagic.size() || bytes.substr(0, kMagic.size()) != kMagic)
    throw TapeError("not a tape (it does not start as one)");
  const std::uint64_t format = top.varint();
  if (format > kFormatVersion) {
    throw TapeError("the tape is in format " + std::to_string(format) +
                    ", newer than this program reads (" + std::to_string(kFormatVersion) +
                    "): it was recorded by a newer version");
  }
  if (format < kFormatVersion) {
    throw TapeError("the tape is in format " + std::to_string(format) +
                    ", older than this program reads (" + std::to_string(kFormatVersion) + ")");
  }
  return static_cast<std::uint32_t>(format);
}

// State's cursor is built before readFormat has checked the magic, and substr throws
// std::out_of_range on a start past the end. Shorter input gives an empty view here, and
// readFormat then refuses it.
std::string_view tapeAfterMagic(std::string_view bytes) {
  return bytes.size() < kMagic.size() ? std::string_view{} : bytes.substr(kMagic.size());
}

}  // namespace

// What a TapeStream keeps between calls. nextChunk moves `top` past a whole chunk and points
// `chunk` at its payload; startAnswers unpacks the kinds and leaves `chunk` at the first value;
// readToken then takes one kind and its value at a time. Both cursors look into the caller's
// bytes.
struct TapeStream::State {
  State(std::string_view bytes, std::uint64_t memoryBudget)
      : top(tapeAfterMagic(bytes), kMagic.size(), Cursor::Of::Tape),
        chunk({}, 0),
        budget(memoryBudget) {}

  // The next chunk's type and payload (checked against its sum), or false at the tape's end.
  bool nextChunk(char& type) {
    // A tape may end between chunks without an error; ending inside one throws TapeCut from the
    // reads below.
    if (top.atEnd()) return false;
    type = static_cast<char>(top.byte());
    const std::uint64_t length = top.varint();
    const std::size_t at = top.position();
    const std::string_view payload = top.take(length);
    const std::string_view sumBytes = top.take(4);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 4; ++i)
      sum |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(sumBytes[i])) << (8 * i);
    if (sum != fnv1a32(payload)) {
      throw TapeError("the tape is damaged at byte " + std::to_string(at) +
                      " (a chunk's checksum does not match)");
    }
    chunk = Cursor(payload, at);
    // `end` is set once the end chunk has been read in full, so a chunk that comes after it is
    // refused whatever its type.
    if (end) chunk.fail("something after the end");
    return true;
  }

  void startAnswers() {
    const std::uint64_t count = chunk.varint();
    if (count > kMaxChunkTokens) chunk.fail("too many answers");
    // The budget is in bytes and an unpacked kind takes one, so the count can be compared with it
    // directly.
    if (count > budget) {
      throw TapeError("the tape is too large to read: a chunk of " + std::to_string(count) +
                      " answers would take more than the " + memoryText(budget) +
                      " of memory a tape may take");
    }
    const std::string_view packed = chunk.take(chunk.varint());
    try {
      unpackKindsInto(packed, static_cast<std::size_t>(count), kinds);
    } catch (const TapeError& e) {
      // The unpacker's errors do not say where in the tape they arose; failing again through
      // `chunk` adds the position.
      chunk.fail(e.what());
    }
    kind = 0;
  }

  void readToken() {
    const std::uint8_t code = kinds[kind++];
    if (!knownKind(code)) {
      throw TapeError("the tape holds an answer this program does not know (kind " +
                      std::to_string(code) + "): it was recorded by a newer version");
    }
    // A fresh token drops the file answer and value of the one before. `again` stays 0: a repeated
    // clock step comes back as its ClockAgain kind with value 0, and working out the reading is
    // left to the user of the token.
    token = Token{static_cast<Answer>(code), 0};
    if (isFileCall(token.kind)) {
      token = fileToken(token.kind, readFileCall(chunk, token.kind));
    } else if (carriesValue(token.kind)) {
      token.value = token.kind == Answer::Shift ? chunk.byte() : chunk.varint();
    }
    if (token.kind == Answer::Key) {
      // The length must be 1 to 7 and nothing may be set above the bytes it counts, so that
      // unpackKey loses nothing. The shift is at most 59, within the value's width.
      const std::uint64_t length = token.value & 7;
      if (length == 0 || (token.value >> (3 + 8 * length)) != 0)
        chunk.fail("a key that is not one");
    }
    // Counted over all chunks, for readEnd to compare with the recorder's total.
    ++read;
  }

  void readEnd() {
    TapeEnd ending;
    const std::uint8_t how = chunk.byte();
    if (how > 1) chunk.fail("an unknown ending");
    ending.how = static_cast<TapeEnd::How>(how);
    const std::int64_t status = unzigzag(chunk.varint());
    // Checked before the cast, so the 64-bit number from the tape is known to fit the int.
    if (status < -1000000 || status > 1000000) chunk.fail("an exit status out of range");
    ending.status = static_cast<int>(status);
    ending.answers = chunk.varint();
    if (ending.answers != read) {
      chunk.fail("the end counts " + std::to_string(ending.answers) + " answers, the tape holds " +
                 std::to_string(read));
    }
    if (!chunk.atEnd()) chunk.fail("more in the end than it holds");
    // Set last, so that end() does not give an ending that failed one of the checks above.
    end = ending;
  }

  Cursor top;
  Cursor chunk;  // the chunk being read
  std::uint64_t budget;
  std::uint32_t format = kFormatVersion;
  TapeHeader header;
  std::optional<TapeEnd> end;
  // The answers chunk's kinds (its memory kept from chunk to chunk), and the next one's index.
  std::vector<std::uint8_t> kinds;
  std::size_t kind = 0;
  Token token;
  std::uint64_t read = 0;
};

// Reads as far as the header, so a wrong format, a missing header or a damaged one throws here,
// before next() is ever called.
TapeStream::TapeStream(std::string_view bytes, std::uint64_t memoryBudget)
    : state_(std::make_unique<State>(bytes, memoryBudget)) {
  State& s = *state_;
  s.format = readFormat(bytes, s.top);
  char type = 0;
  if (!s.nextChunk(type)) throw TapeCut(std::string(" before its header") + kRecordingStopped);
  if (type != 'H') s.chunk.fail("no header");
  s.header = readHeader(s.chunk);
}

// These are defined here because State is incomplete in the header, and destroying the unique_ptr
// needs the whole type. A moved-from stream has no state: it may be destroyed or assigned to, but
// its other methods would follow a null pointer.
TapeStream::TapeStream(TapeStream&&) noexcept = default;
TapeStream& TapeStream::operator=(TapeStream&&) noexcept = default;
TapeStream::~TapeStream() = default;

std::uint32_t TapeStream::formatVersion() const {
  return state_->format;
}

const TapeHeader& TapeStream::header() const {
  return state_->header;
}

const std::optional<TapeEnd>& TapeStream::end() const {
  return state_->end;
}

std::uint64_t TapeStream::tokensRead() const {
  return state_->read;
}

// Loops until a chunk yields kinds, so empty answers chunks and the end chunk are passed over
// without returning. After the end chunk it goes round once more, which is what finds anything
// behind it.
const Token* TapeStream::next() {
  State& s = *state_;
  while (s.kind >= s.kinds.size()) {
    // All kinds are used up, so the values must be too; bytes left over mean that the two do not
    // match. Before the first answers chunk `kinds` is empty and there is nothing to check.
    if (!s.kinds.empty() && !s.chunk.atEnd()) s.chunk.fail("more in a chunk than it holds");
    s.kinds.clear();
    s.kind = 0;
    char type = 0;
    if (!s.nextChunk(type)) return nullptr;
    if (type == 'H') {
      s.chunk.fail("a second header");
    } else if (type == 'A') {
      s.startAnswers();
      // An empty chunk is checked at once, as the check at the top of the loop passes over it.
      if (s.kinds.empty() && !s.chunk.atEnd()) s.chunk.fail("more in a chunk than it holds");
    } else if (type == 'E') {
      s.readEnd();
    } else {
      s.chunk.fail("an unknown chunk");
    }
  }
  s.readToken();
  return &s.token;
}

// Goes over the bytes twice: first the counts alone, to refuse a tape too large before reserving
// for it, then the full reading with its checksums.
Tape parseTape(std::string_view bytes, std::uint64_t memoryBudget) {
  if (bytes.size() < kMagic.size() || bytes.substr(0, kMagic.size()) != kMagic)
    throw TapeError("not a tape (it does not start as one)");
  {
    Cursor top(bytes.substr(kMagic.size()), kMagic.size(), Cursor::Of::Tape);
    readFormat(bytes, top);
  }
  // All the answers' tokens are counted, and refused past the budget, before any is made.
  MemoryUse memory(memoryBudget);
  const std::uint64_t claimed = claimedAnswers(bytes);
  memory.takeTokens(claimed);
  std::vector<Token> tokens;
  // Reserved in one step, so the vector does not grow by doubling past what was counted. A chunk
  // that stopped the count also makes the scan below throw.
  tokens.reserve(static_cast<std::size_t>(claimed));
  Tape tape = scanTape(
      bytes,
      [&](const Token& token) {
        // File answers have sizes the counts do not show, so they are charged as they come,
        // against what the tokens left of the budget.
        if (token.file) memory.takeFileBytes(MemoryUse::kPerFileCall + textsSize(*token.file));
        tokens.push_back(token);
      },
      memoryBudget);
  tape.tokens = std::move(tokens);
  return tape;
}

}  // namespace tapes
