#include "scores/score_file.h"

#include <stdexcept>
#include <string>

#include "core/game.h"

namespace {

constexpr std::size_t kRecordSize = kScoreRecordSize;
constexpr std::size_t kFileSize = kRecordSize * kScoreRecordCount;

// A failure of the score file, worded "scores.dat: <the reason>" with the name as the folder
// spells it.
void throwUnlessDone(const FileAnswer& answer) {
  if (!answer.ok()) throw std::runtime_error(answer.name + ": " + answer.error);
}

// One record: the text scrambled, cut to 20 bytes or padded with plain blanks.
std::string recordFor(std::string_view text) {
  std::string record = scrambleText(text.substr(0, kRecordSize));
  record.resize(kRecordSize, ' ');
  return record;
}

std::string recordsOf(const HighScoreTable& table) {
  std::string bytes;
  for (const HighScoreRow& row : table.rows) {
    bytes += recordFor(row.name);
    bytes += recordFor(row.score);
  }
  return bytes;
}

}  // namespace

std::string scrambleText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const int code = static_cast<unsigned char>(c);
    if (code + kScrambleOffset <= 255) c = static_cast<char>(code + kScrambleOffset);
  }
  return out;
}

std::string unscrambleText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const int code = static_cast<unsigned char>(c);
    if (code - kScrambleOffset >= 1) c = static_cast<char>(code - kScrambleOffset);
  }
  return out;
}

void mergeScoreFile(Game& game) {
  const FileAnswer file = game.screen.readScoreFile(kScoreFileName);
  if (!file.missing) throwUnlessDone(file);
  // Bytes past the end read as 0, so a missing file reads as ten empty records.
  std::string bytes = file.bytes.substr(0, kFileSize);
  bytes.resize(kFileSize, '\0');
  for (std::size_t r = 0; r < game.scores.rows.size(); ++r) {
    HighScoreRow& row = game.scores.rows[r];
    const std::string_view nameRecord(bytes.data() + (2 * r) * kRecordSize, kRecordSize);
    const std::string_view scoreRecord(bytes.data() + (2 * r + 1) * kRecordSize, kRecordSize);
    if (nameRecord[0] != '\0') row.name = unscrambleText(nameRecord);
    if (scoreRecord[0] != '\0') row.score = unscrambleText(scoreRecord);
  }
  throwUnlessDone(game.screen.replaceScoreFile(kScoreFileName, recordsOf(game.scores)));
}

bool saveScoreFile(Game& game) {
  const FileAnswer saved = game.screen.replaceScoreFile(kScoreFileName, recordsOf(game.scores));
  if (saved.ok()) return true;
  game.screen.reportError("moldrake: " + saved.name + ": " + saved.error);
  return false;
}
