#include "scores/score_file.h"

#include <stdexcept>
#include <string>

#include "core/game.h"
#include "core/numeric_value.h"
#include "scores/score_ranking.h"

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

// Takes into the table every record the bytes hold; a record starting with byte 0 counts as
// missing, and bytes past the end read as 0, so a missing or empty file changes nothing.
void takeRecords(HighScoreTable& table, std::string_view file) {
  std::string bytes(file.substr(0, kFileSize));
  bytes.resize(kFileSize, '\0');
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    HighScoreRow& row = table.rows[r];
    const std::string_view nameRecord(bytes.data() + (2 * r) * kRecordSize, kRecordSize);
    const std::string_view scoreRecord(bytes.data() + (2 * r + 1) * kRecordSize, kRecordSize);
    if (nameRecord[0] != '\0') row.name = unscrambleText(nameRecord);
    if (scoreRecord[0] != '\0') row.score = unscrambleText(scoreRecord);
  }
}

// The table without its new row (the rows below it move up; the last stays where it was): what
// fills a record the file no longer holds when the new row is put in again.
HighScoreTable withoutNewRow(const HighScoreTable& table) {
  HighScoreTable rest = table;
  rest.newRank = 0;
  if (table.newRank == 0) return rest;
  for (std::size_t r = static_cast<std::size_t>(table.newRank - 1); r + 1 < rest.rows.size(); ++r)
    rest.rows[r] = table.rows[r + 1];
  return rest;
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
  HighScoreTable merged = game.scores;
  throwUnlessDone(game.screen.updateScoreFile(kScoreFileName, [&](std::string_view now) {
    takeRecords(merged, now);
    return recordsOf(merged);
  }));
  game.scores.rows = merged.rows;
}

bool saveScoreFile(Game& game) {
  // The file may have changed since the banner read it (another copy of the game saved its own
  // new row meanwhile): the rows it holds now are kept, and this game's new row goes in among
  // them as the name entry put it in.
  const HighScoreTable& mine = game.scores;
  HighScoreTable saved;
  const FileAnswer answer = game.screen.updateScoreFile(kScoreFileName, [&](std::string_view now) {
    saved = withoutNewRow(mine);
    takeRecords(saved, now);
    if (mine.newRank != 0) {
      const HighScoreRow& row = mine.rows[static_cast<std::size_t>(mine.newRank - 1)];
      if (entersTable(saved, numericValue(row.score))) saved.newRank = insertRow(saved, row);
    }
    return recordsOf(saved);
  });
  if (answer.ok()) {
    game.scores = saved;
    return true;
  }
  game.screen.reportError("moldrake: " + answer.name + ": " + answer.error);
  return false;
}
