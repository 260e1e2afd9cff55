// Any bytes as scores.dat: a merge takes each record that does not start with byte 0 into the
// table and keeps the table's text for the others, so the table always has five rows of text; the
// file afterwards is the 200 bytes of the table, then the bytes it held past them; and from the
// second merge on, file and table stay as they are. The scores read back have a value and the
// board draws them.
#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/game.h"
#include "core/numeric_value.h"
#include "fuzz_support.h"
#include "headless/headless_device.h"
#include "machine/control_flow.h"
#include "present/screen_services.h"
#include "present/vector_font.h"
#include "scores/score_file.h"
#include "scores/scoreboard.h"
#include "shell/startup.h"

namespace {

std::string expectedRecord(std::string_view text) {
  std::string record = scrambleText(text.substr(0, kScoreRecordSize));
  record.resize(kScoreRecordSize, ' ');
  return record;
}

std::string fileOf(const HighScoreTable& table) {
  std::string bytes;
  for (const HighScoreRow& row : table.rows)
    bytes += expectedRecord(row.name) + expectedRecord(row.score);
  return bytes;
}

bool sameTable(const HighScoreTable& a, const HighScoreTable& b) {
  for (std::size_t r = 0; r < a.rows.size(); ++r) {
    if (a.rows[r].name != b.rows[r].name || a.rows[r].score != b.rows[r].score) return false;
  }
  return true;
}

void merge(Game& game) {
  try {
    mergeScoreFile(game);
  } catch (const std::exception& e) {
    propertyFailed(std::string("a merge of a plain file failed: ") + e.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  enterScratchFolder(argc, argv);
  std::filesystem::copy_file(std::filesystem::path(MOLDRAKE_ROOT) / "data" / "FONT.DAT",
                             "FONT.DAT");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = asText(data, size);
  writeScratchFile("scores.dat", input);
  HeadlessDevice::Options options;
  options.stopAtMicros = 10LL * 1000000;  // the board's key wait ends the run here
  HeadlessDevice device(options);
  ScreenServices screen(device);
  Game game(screen);
  screen.setGraphicsMode();
  loadFont(game.screen, game.font);
  loadDefaultScoreTable(game);
  const HighScoreTable defaults = game.scores;

  merge(game);
  std::string padded(input.substr(0, std::min<std::size_t>(size, 200)));
  padded.resize(200, '\0');  // bytes past the end read as 0
  for (std::size_t r = 0; r < 5; ++r) {
    const HighScoreRow& row = game.scores.rows[r];
    for (std::size_t field = 0; field < 2; ++field) {
      const std::string_view record(padded.data() + (2 * r + field) * 20, 20);
      const std::string& got = field == 0 ? row.name : row.score;
      const std::string& kept = field == 0 ? defaults.rows[r].name : defaults.rows[r].score;
      const std::string want = record[0] == '\0' ? kept : unscrambleText(record);
      if (got != want)
        propertyFailed("row " + std::to_string(r + 1) + " is not what the file held");
      if (got.empty()) propertyFailed("a row without text");
    }
    if (numericValue(row.score) < 0) propertyFailed("a negative score");
  }
  const std::string after = readScratchFile("scores.dat");
  const std::string past(size > 200 ? input.substr(200) : std::string_view{});
  if (after.size() != 200 + past.size())
    propertyFailed("the file is " + std::to_string(after.size()) + " bytes");
  if (after != fileOf(game.scores) + past)
    propertyFailed("the file does not hold the table and then the bytes past it");

  merge(game);
  const HighScoreTable second = game.scores;
  const std::string secondFile = readScratchFile("scores.dat");
  merge(game);
  if (!sameTable(second, game.scores) || readScratchFile("scores.dat") != secondFile) {
    propertyFailed("merges after the second still change the table or the file");
  }

  // A score just above row 5's enters the table, however the rows read back are ordered, and
  // keeps its own text; then the board draws every row.
  const int fifth = numericValue(game.scores.rows[4].score);
  game.state.score = fifth < INT_MAX ? fifth + 1 : 0;
  if (game.state.score > 0) {
    insertNewScore(game);
    const int rank = game.scores.newRank;
    if (rank < 1 || rank > 5) propertyFailed("the new score has no row");
    const HighScoreRow& fresh = game.scores.rows[static_cast<std::size_t>(rank - 1)];
    if (fresh.score != std::to_string(game.state.score) || fresh.name != "      ") {
      propertyFailed("the new row does not hold the new score");
    }
  }
  try {
    showScoreTable(game);
  } catch (const ScriptEnded&) {
  }
  return 0;
}
