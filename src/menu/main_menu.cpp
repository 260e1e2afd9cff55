/*
 * Draws the six-entry main menu, runs its cursor and resets the state for a new game. Each screen
 * function returns the ScreenId to go to next: drawMainMenu puts the cursor on the first entry and
 * hands over to runMainMenu, which loops on keys until Enter or Esc picks a destination. The
 * cursor lives in game.state, so the key loop and chooseEntry share it.
 */
#include "menu/main_menu.h"

#include <string>

#include "core/game.h"
#include "machine/key_buffer.h"
#include "panel/play_screen.h"
#include "present/colours.h"
#include "present/places.h"
#include "present/vector_font.h"

namespace {

struct MenuEntry {
  const char* text;
  int textX, textY;
  int x1, y1, x2, y2;  // the highlight rectangle
};

// The order must match the cases in chooseEntry. Each text starts 2 pixels right of and below its
// rectangle's corner, as 74, 70 against 72, 68.
constexpr MenuEntry kEntries[6] = {
    {"Play game", 74, 70, 72, 68, 147, 78},     {"set level", 74, 84, 72, 82, 147, 92},
    {"instructions", 62, 98, 60, 96, 159, 106}, {"scoreboard", 70, 112, 68, 110, 151, 120},
    {"set speed", 74, 126, 72, 124, 147, 134},  {"exit game", 74, 140, 72, 138, 147, 148},
};

// `entry` counts from 1 and must be 1 to 6; colour 0 erases the rectangle.
void drawHighlight(Game& game, int entry, int colour) {
  const MenuEntry& e = kEntries[entry - 1];
  game.screen.drawBox(e.x1, e.y1, e.x2, e.y2, colour);
}

void drawTextAt(Game& game, int x, int y, int colour, std::string_view text) {
  drawText(game.screen, game.font, x, y, colour, text);
}

void clearMenuArea(Game& game) {
  const place::Rect& area = place::kMenuArea;
  game.screen.fillBox(area.x1, area.y1, area.x2, area.y2, 0);
}

ScreenId chooseEntry(Game& game) {
  switch (game.state.menuCursor) {
    case 1:
      return ScreenId::StartNewGame;
    case 2:
      return ScreenId::SetLevel;
    case 3:
      return ScreenId::ShowInstructions;
    case 4:
      clearMenuArea(game);
      return ScreenId::ShowScoreboard;
    case 5:
      return ScreenId::SetSpeed;
    default:
      return ScreenId::ExitGame;
  }
}

}  // namespace

ScreenId drawMainMenu(Game& game) {
  ScreenServices& screen = game.screen;
  clearMenuArea(game);
  screen.drawBox(70, 28, 147, 38, colour::kMenuTitle);
  // Starts one pixel inside the box's corner, and before the title text is drawn in the border's
  // own colour.
  screen.floodFill(71, 29, colour::kPanel, colour::kMenuTitle);
  drawTextAt(game, 58, 30, colour::kMenuTitle, "  MAIN MENU");
  for (const MenuEntry& entry : kEntries) {
    drawTextAt(game, entry.textX, entry.textY, colour::kMenuEntry, entry.text);
  }
  game.state.menuCursor = 1;
  return ScreenId::RunMainMenu;
}

ScreenId runMainMenu(Game& game) {
  int& cursor = game.state.menuCursor;
  for (;;) {
    // Wraps before drawHighlight indexes the table: Up from 1 gives 0, then 6; Down from 6 gives
    // 7, then 1.
    if (cursor < 1) {
      cursor = 6;
    } else if (cursor > 6) {
      cursor = 1;
    }
    drawHighlight(game, cursor, colour::kMenuHighlight);
    for (;;) {
      const std::string key = game.screen.waitKey();
      if (key.size() == 1 && key[0] == keycode::kEsc) return ScreenId::ExitGame;
      // Arrows come as NUL and a scan code; the menu judges the last character only.
      const char last = key.empty() ? '\0' : key.back();
      if (last == scan::kUp || last == scan::kDown) {
        // Erased while the cursor still names the old entry; the outer loop then wraps and draws
        // the new one.
        drawHighlight(game, cursor, 0);
        cursor += last == scan::kUp ? -1 : 1;
        break;
      }
      if (last == keycode::kEnter) return chooseEntry(game);
    }
  }
}

ScreenId startNewGame(Game& game) {
  ScreenServices& screen = game.screen;
  GameState& state = game.state;
  screen.randomGameStarts();
  state.score = 0;
  state.rowsCleared = 0;
  state.rowsTotal = 0;
  state.meterY = place::kMeterBottomY;
  const place::Rect& meter = place::kMeterColumn;
  screen.fillBox(meter.x1, meter.y1, meter.x2, meter.y2, colour::kPanel);
  // Set before drawLevelBox, so the box is drawn with the new game's level.
  state.level = state.startLevel;
  drawLevelBox(game);
  // The menu goes, and the well above it too.
  const place::Rect& area = place::kMenuArea;
  screen.fillBox(area.x1, place::kWell.y1, area.x2, area.y2, 0);
  return ScreenId::PlayGame;
}
