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

// Which of the file's records the table takes.
enum class Take {
  Every,
  // Only those that differ from what the table would write there: the records the file has
  // changed since (another copy saved meanwhile). A row the file holds as the table would write
  // it keeps its text, so that it is written again byte for byte: a text read from the file
  // carries its padding blanks, which a default row does not, and which would be stored
  // scrambled.
  Changed,
};

// Takes into the table the records the bytes hold; a record starting with byte 0 counts as
// missing, and bytes past the end read as 0, so a missing or empty file changes nothing.
void takeRecords(HighScoreTable& table, std::string_view file, Take which) {
  std::string bytes(file.substr(0, kFileSize));
  bytes.resize(kFileSize, '\0');
  const auto take = [&](std::string& text, std::size_t record) {
    const std::string_view stored(bytes.data() + record * kRecordSize, kRecordSize);
    if (stored[0] == '\0') return;
    if (which == Take::Changed && stored == recordFor(text)) return;
    text = unscrambleText(stored);
  };
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    take(table.rows[r].name, 2 * r);
    take(table.rows[r].score, 2 * r + 1);
  }
}

// The table as the file holds it now, with the row `rank` names (one not in the file yet) taken
// out first, so that the file's rows fill its place, and put in again among them by the name
// entry's ranking; `putBack` is that row's rank afterwards, or 0 when it no longer enters.
HighScoreTable mergedTable(const HighScoreTable& mine, int rank, std::string_view file, Take which,
                           int& putBack) {
  HighScoreTable merged = mine;
  removeRow(merged, rank);
  takeRecords(merged, file, which);
  putBack = 0;
  if (rank != 0) {
    const HighScoreRow& row = mine.rows[static_cast<std::size_t>(rank - 1)];
    if (entersTable(merged, numericValue(row.score))) putBack = insertRow(merged, row);
  }
  return merged;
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
  const int unsaved = game.scores.unsavedRank;
  HighScoreTable merged;
  throwUnlessDone(game.screen.updateScoreFile(kScoreFileName, [&](std::string_view now) {
    int rank = 0;
    merged = mergedTable(game.scores, unsaved, now, Take::Every, rank);
    return recordsOf(merged);
  }));
  game.scores.rows = merged.rows;
  game.scores.unsavedRank = 0;
}

bool saveScoreFile(Game& game) {
  // The file may have changed since the banner read it (another copy of the game saved its own
  // new row meanwhile): the rows it holds now are kept, and this game's row goes in among them
  // as the name entry put it in. That row is the one just named, or one whose save failed.
  HighScoreTable& mine = game.scores;
  const int rank = mine.newRank != 0 ? mine.newRank : mine.unsavedRank;
  HighScoreTable saved;
  int putBack = 0;
  const FileAnswer answer = game.screen.updateScoreFile(kScoreFileName, [&](std::string_view now) {
    saved = mergedTable(mine, rank, now, Take::Changed, putBack);
    return recordsOf(saved);
  });
  if (answer.ok()) {
    saved.newRank = mine.newRank != 0 ? putBack : 0;
    saved.unsavedRank = 0;
    game.scores = saved;
    return true;
  }
  // The row stays in the table, to be put in by the next read-and-write that succeeds.
  mine.unsavedRank = rank;
  game.screen.reportError("moldrake: " + answer.name + ": " + answer.error);
  return false;
}
