/*
 * Asks for the drop delay or the starting level below the main menu and stores the answer. Both
 * functions write a prompt, read a text, clamp its numeric value, refresh the matching panel box
 * and wipe the prompt. They return to RunMainMenu, which does not redraw the entries, so they may
 * only wipe the area beneath them.
 */
#include "menu/settings.h"

#include <algorithm>
#include <string>

#include "core/game.h"
#include "core/numeric_value.h"
#include "panel/play_screen.h"
#include "present/colours.h"
#include "present/text_entry.h"
#include "present/vector_font.h"

namespace {

void drawTextAt(Game& game, int x, int y, int colour, std::string_view text) {
  drawText(game.screen, game.font, x, y, colour, text);
}

}  // namespace

ScreenId setSpeed(Game& game) {
  ScreenServices& screen = game.screen;
  GameState& state = game.state;
  drawTextAt(game, 60, 150, colour::kSettingsPrompt, "default delay");
  drawTextAt(game, 60, 158, colour::kSettingsPrompt, "is 0 which is");
  drawTextAt(game, 60, 166, colour::kSettingsPrompt, "maximum speed");
  drawTextAt(game, 60, 178, colour::kSettingsEntry, "new delay");
  state.entryText = TextEntryField(screen, game.font, 140, 178, colour::kSettingsEntry, 2);
  // Values outside the range are pulled to its nearer end: 75 is stored as 50.
  state.dropDelay = std::clamp(numericValue(state.entryText), 0, 50);
  drawDelayBox(game);
  // Starts at y 149, one row below the last menu highlight, which ends at 148.
  screen.fillBox(51, 149, 164, 188, 0);
  // The highlight is still on "set speed"; keys typed meanwhile go to the menu.
  return ScreenId::RunMainMenu;
}

ScreenId setLevel(Game& game) {
  ScreenServices& screen = game.screen;
  GameState& state = game.state;
  drawTextAt(game, 56, 150, colour::kSettingsPrompt, "new level can");
  drawTextAt(game, 66, 158, colour::kSettingsPrompt, "be 1 to 11");
  drawTextAt(game, 74, 170, colour::kSettingsEntry, "level ");
  state.entryText = TextEntryField(screen, game.font, 122, 170, colour::kSettingsEntry, 2);
  screen.fillBox(51, 149, 159, 180, 0);
  // A value of 0 becomes 1 and 15 becomes 11.
  state.level = std::clamp(numericValue(state.entryText), 1, 11);
  // startNewGame copies startLevel into level, so without this line the choice would be lost when
  // a game starts.
  state.startLevel = state.level;
  drawLevelBox(game);
  screen.flushKeys();
  // Entry 2 is "set level", so the highlight stays on the entry just used.
  state.menuCursor = 2;
  return ScreenId::RunMainMenu;
}
