// Any bytes as a tape (and again with its chunks' checksums mended): reading it either refuses it
// with a TapeError or gives a tape that writes back to the same answers; read from a file as a
// replay reads it, it gives the same; and the program replayed from it ends by one of the
// replay's own ways (its own end, the tape's end, a divergence), whatever the answers say. Read
// as a stream, a chunk at a time, it gives the same answers or the same refusal. The
// verifier, given the same bytes, gives a verdict and never throws: a refusal is one line.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "core/game.h"
#include "fuzz_support.h"
#include "headless/headless_device.h"
#include "shell/program.h"
#include "tapes/replay_device.h"
#include "tapes/tape_format.h"
#include "tapes/tape_reader.h"
#include "verify/tape_verdict.h"

namespace {

// The input with every chunk's checksum made right, so the mutations reach the chunks' contents
// and the replay rather than stopping at the checksum.
std::string withChecksumsMended(std::string bytes) {
  std::size_t pos = tapes::kMagic.size();
  auto varint = [&bytes, &pos](std::uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64 && pos < bytes.size(); shift += 7) {
      const auto b = static_cast<std::uint8_t>(bytes[pos++]);
      value |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if ((b & 0x80) == 0) return true;
    }
    return false;
  };
  std::uint64_t value = 0;
  if (bytes.size() < pos || !varint(value)) return bytes;
  while (pos < bytes.size()) {
    ++pos;  // the chunk's type
    if (!varint(value) || value > bytes.size() - pos || bytes.size() - pos - value < 4) break;
    const std::uint32_t sum = tapes::fnv1a32(std::string_view(bytes).substr(pos, value));
    pos += value;
    for (int i = 0; i < 4; ++i) bytes[pos++] = static_cast<char>((sum >> (8 * i)) & 0xff);
  }
  return bytes;
}

// The verdict on the bytes: accepted with runs and no line, or refused with one line and no
// runs; the digest always. An exception escaping is a finding of its own.
void checkVerdict(std::string_view bytes) {
  verify::Limits limits;
  limits.maxAnswers = 200000;
  const verify::Verdict verdict = verify::verifyTape(bytes, FilePlaces{}, limits);
  if (verdict.digest.size() != 64) propertyFailed("a verdict without the tape's digest");
  if (verdict.accepted) {
    if (verdict.runs.empty() || !verdict.message.empty())
      propertyFailed("accepted without a run, or with a line: " + verdict.message);
    return;
  }
  if (!verdict.runs.empty()) propertyFailed("refused with runs");
  // Plain words: the program that prints the reason adds its own prefix.
  if (verdict.message.empty() || verdict.message.rfind("moldrake: ", 0) == 0 ||
      verdict.message.find('\n') != std::string::npos)
    propertyFailed("a refusal that is not one line of plain words: " + verdict.message);
}

// The bytes as a file read for a replay: the same answers as read from memory, or refused with one
// line naming the file.
void readAsAFile(std::string_view bytes) {
  std::optional<std::size_t> answers;
  try {
    answers = tapes::parseTape(bytes).tokens.size();
  } catch (const tapes::TapeError&) {
  }
  writeScratchFile("fuzz.mdr", bytes);
  std::ostringstream err;
  const std::optional<tapes::Tape> read = tapes::readTapeForReplay("fuzz.mdr", err);
  if (read.has_value() != answers.has_value() || (read && read->tokens.size() != *answers))
    propertyFailed("the file reads otherwise than its bytes");
  const std::string said = err.str();
  if (!read && (said.rfind("moldrake: fuzz.mdr", 0) != 0 || said.find('\n') != said.size() - 1))
    propertyFailed("a refusal that is not one line naming the file: " + said);
}

// The bytes streamed (scanTape) as the replays read them: the answers parseTape reads, or its
// refusal word for word.
void checkStreamed(std::string_view bytes) {
  if (tapes::claimedAnswers(bytes) > 200000) return;  // reading that many says nothing more
  std::optional<tapes::Tape> whole;
  std::string wholeRefusal, streamRefusal;
  try {
    whole = tapes::parseTape(bytes);
  } catch (const tapes::TapeError& e) {
    wholeRefusal = e.what();
  }
  std::size_t n = 0;
  bool differs = false;
  try {
    const tapes::Tape scanned = tapes::scanTape(bytes, [&](const tapes::Token& token) {
      if (whole && (n >= whole->tokens.size() || whole->tokens[n].kind != token.kind ||
                    whole->tokens[n].value != token.value))
        differs = true;
      ++n;
    });
    if (whole &&
        (scanned.tokenCount != whole->tokens.size() || n != scanned.tokenCount ||
         !(scanned.header == whole->header) || scanned.end.has_value() != whole->end.has_value()))
      differs = true;
  } catch (const tapes::TapeError& e) {
    streamRefusal = e.what();
  }
  if (differs || wholeRefusal != streamRefusal)
    propertyFailed("streamed, the tape reads otherwise: " + streamRefusal + " / " + wholeRefusal);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  enterScratchFolder(argc, argv);
  for (const char* name : {"BLOCKS.PIC", "SCREEN.PIC", "FONT.DAT", "INSTRUCT.PIC"}) {
    std::filesystem::copy_file(std::filesystem::path(MOLDRAKE_ROOT) / "data" / name, name);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  readAsAFile(asText(data, size));
  const std::string mended = withChecksumsMended(std::string(asText(data, size)));
  checkVerdict(mended);
  checkStreamed(mended);
  tapes::Tape parsed;
  try {
    parsed = tapes::parseTape(mended);
  } catch (const tapes::TapeError&) {
    return 0;
  }
  // Written again, the answers read back the same, and write again to the same bytes.
  auto write = [](const tapes::Tape& tape) {
    std::string bytes = tapes::encodeStart() + tapes::encodeHeader(tape.header);
    if (!tape.tokens.empty()) bytes += tapes::encodeAnswers(tape.tokens);
    if (tape.end) bytes += tapes::encodeEnd(*tape.end);
    return bytes;
  };
  const std::string again = write(parsed);
  const tapes::Tape reread = tapes::parseTape(again);
  if (reread.tokens.size() != parsed.tokens.size() || !(reread.header == parsed.header))
    propertyFailed("the tape does not write back as it was read");
  for (std::size_t i = 0; i < parsed.tokens.size(); ++i) {
    if (reread.tokens[i].kind != parsed.tokens[i].kind ||
        reread.tokens[i].value != parsed.tokens[i].value) {
      propertyFailed("answer " + std::to_string(i + 1) + " does not write back as it was read");
    }
  }
  if (write(reread) != again) propertyFailed("the tape does not write the same twice");
  if (parsed.tokens.size() > 200000) return 0;  // a replay that long says nothing more

  // The score file comes from the tape; the data files are the scratch folder's.
  HeadlessDevice shell;
  tapes::ReplayDevice device(parsed, shell, {});
  auto screen = std::make_unique<ScreenServices>(device, parsed.header.seed);
  auto game = std::make_unique<Game>(*screen);
  try {
    runScreens(*game);
  } catch (const TapeDiverged& e) {
    if (e.answer != device.answersGiven() + 1) propertyFailed("a divergence at the wrong answer");
  } catch (const ReplayFinished&) {
    if (!device.atEnd()) propertyFailed("finished before the tape's end");
  }
  return 0;
}
