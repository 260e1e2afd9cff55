#include "scores/scoreboard.h"

#include <string>

#include "core/game.h"
#include "present/colours.h"
#include "present/places.h"
#include "present/text_entry.h"
#include "present/vector_font.h"
#include "scores/score_file.h"
#include "scores/score_ranking.h"

namespace {

void drawTextAt(Game& game, int x, int y, int colour, std::string_view text) {
  drawText(game.screen, game.font, x, y, colour, text);
}

// The new row goes to the table screen when it beats row 5.
bool scoreEntersTable(const Game& game) {
  return entersTable(game.scores, game.state.score);
}

// The banner, the merge of the file, and the new row when the score enters the table (then true).
bool endGame(Game& game) {
  ScreenServices& screen = game.screen;
  screen.drawBox(70, 8, 147, 18, colour::kBanner);
  screen.floodFill(71, 9, colour::kPanel, colour::kBanner);
  drawTextAt(game, 58, 10, colour::kBanner, "  Game Over");
  mergeScoreFile(game);
  game.scores.newRank = 0;
  if (!scoreEntersTable(game)) return false;
  insertNewScore(game);
  return true;
}

}  // namespace

ScreenId showGameOver(Game& game) {
  return endGame(game) ? ScreenId::ShowScoreTable : ScreenId::DrawMainMenu;
}

ScreenId endClosedGame(Game& game) {
  return endGame(game) ? ScreenId::SaveClosedTable : ScreenId::LeaveAtOnce;
}

ScreenId saveClosedTable(Game& game) {
  const int newRank = game.scores.newRank;
  if (newRank != 0 && !game.scores.newNameIn) {
    // The entry ends as Enter would, with what it had taken.
    const std::string& typed = game.state.entryText;
    game.scores.rows[static_cast<std::size_t>(newRank - 1)].name =
        typed.empty() ? "NO NAME" : typed;
    game.scores.newNameIn = true;
  }
  saveScoreFile(game);
  return ScreenId::LeaveAtOnce;
}

ScreenId showScoreboard(Game& game) {
  HighScoreTable& table = game.scores;
  table.newRank = 0;
  if (scoreEntersTable(game)) {
    // A score still set is the game whose save failed: the row it has waiting for the file gives
    // way to the new entry, so that one game stays one row.
    removeRow(table, table.unsavedRank);
    table.unsavedRank = 0;
    insertNewScore(game);
  }
  return ScreenId::ShowScoreTable;
}

void insertNewScore(Game& game) {
  game.state.entryText.clear();  // nothing typed for it yet
  // The name typed goes to the new score's row, wherever the pass leaves it.
  game.scores.newRank = insertRow(game.scores, {"      ", std::to_string(game.state.score)});
  game.scores.newNameIn = false;
}

ScreenId showScoreTable(Game& game) {
  ScreenServices& screen = game.screen;
  GameState& state = game.state;

  screen.drawBox(62, 28, 155, 38, colour::kTableTitle);
  screen.floodFill(63, 29, colour::kPanel, colour::kTableTitle);
  drawTextAt(game, 58, 30, colour::kTableTitle, " High scores");
  for (int r = 1; r <= 5; ++r) {
    const HighScoreRow& row = game.scores.rows[static_cast<std::size_t>(r - 1)];
    drawTextAt(game, 56, 24 * r + 26, 32 - 2 * r, row.name);
    drawTextAt(game, 56, 24 * r + 34, 32 - 2 * r, row.score);
  }

  const int newRank = game.scores.newRank;
  if (newRank != 0 && !game.scores.newNameIn) {
    state.entryText = TextEntryField(game.screen, game.font, 56, 24 * newRank + 26,
                                     32 - 2 * newRank, kScoreNameMaxLength, state.entryText);
    game.scores.rows[static_cast<std::size_t>(newRank - 1)].name = state.entryText;
    game.scores.newNameIn = true;
  }
  screen.drawBox(56, 172, 164, 182, colour::kTableFooter);
  screen.floodFill(57, 173, colour::kPanel, colour::kTableFooter);
  drawTextAt(game, 60, 174, colour::kTableFooter, "press any key");
  screen.flushKeys();
  screen.waitKey();
  const place::Rect& area = place::kTableArea;
  screen.fillBox(area.x1, area.y1, area.x2, area.y2, 0);

  // A failed save goes straight to the menu: the table in memory keeps the new row, waiting for
  // the next save, and the score stays set.
  if (!saveScoreFile(game)) return ScreenId::DrawMainMenu;
  state.lastScore = state.score;
  state.score = 0;
  return ScreenId::DrawMainMenu;
}
