/*
 * Drives the menu on a simulated machine and checks the pixels, the cursor and the screen id that
 * comes back. drawMainMenu paints the well and puts the cursor on entry 1; runMainMenu moves the
 * highlight by keys and, on Enter or Esc, returns the next screen; startNewGame resets the last
 * game's state and redraws its panels. Keys are queued or scripted before runMainMenu is called,
 * because these tests get control back only once it has read one of those two keys.
 */
#include "menu/main_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/menu_test_support.h"
#include "support/test_support.h"

namespace {

// The highlight rectangles of the six entries.
struct Rect {
  int x1, y1, x2, y2;
};
// Entry n is at index n - 1. A box starts 2 pixels left of and 2 above its entry's text: the text
// at (74, 70) has its box from (72, 68). The text positions in the drawing test have to move
// together with these.
const Rect kHighlights[6] = {{72, 68, 147, 78},   {72, 82, 147, 92},   {60, 96, 159, 106},
                             {68, 110, 151, 120}, {72, 124, 147, 134}, {72, 138, 147, 148}};

// The colour of the highlight outline of an entry, or -1 when its edge is not all one colour.
int outlineColour(const ScreenServices& screen, int entry) {
  // Entries count from 1 to 6, as the cursor does. The first corner gives the colour that all four
  // edges are held to, end pixels included; the inside, where the text is, is not looked at.
  const Rect& r = kHighlights[entry - 1];
  const int colour = screen.readPixel(r.x1, r.y1);
  for (int x = r.x1; x <= r.x2; ++x) {
    if (screen.readPixel(x, r.y1) != colour || screen.readPixel(x, r.y2) != colour) return -1;
  }
  for (int y = r.y1; y <= r.y2; ++y) {
    if (screen.readPixel(r.x1, y) != colour || screen.readPixel(r.x2, y) != colour) return -1;
  }
  return colour;
}

TEST(DrawMainMenu, DrawsTheMenuInTheWellAndStartsOnTheFirstEntry) {
  TestMachine m;
  useLineFont(m.game);
  // With colour 7 everywhere first, a cleared pixel shows as 0 and an untouched one as 7.
  m.screen.fillBox(0, 0, kScreenWidth - 1, kScreenHeight - 1, 7);
  // Set away from 1, so that the reset to the first entry can be seen.
  m.game.state.menuCursor = 4;
  EXPECT_EQ(drawMainMenu(m.game), ScreenId::RunMainMenu);
  EXPECT_EQ(m.game.state.menuCursor, 1);
  // The title bar: outlined and lettered in the title colour from x 74, the panel colour inside.
  EXPECT_EQ(outlineColour(m.screen, 1), 0);  // no highlight yet
  EXPECT_EQ(m.screen.readPixel(70, 28), colour::kMenuTitle);
  EXPECT_EQ(m.screen.readPixel(147, 38), colour::kMenuTitle);
  EXPECT_EQ(m.screen.readPixel(71, 29), colour::kPanel);
  EXPECT_EQ(m.screen.readPixel(73, 30), colour::kPanel);
  EXPECT_EQ(m.screen.readPixel(74, 30), colour::kMenuTitle);
  // The entries at their places.
  for (auto [x, y] : std::vector<std::pair<int, int>>{
           {74, 70}, {74, 84}, {62, 98}, {70, 112}, {74, 126}, {74, 140}}) {
    EXPECT_EQ(m.screen.readPixel(x, y), colour::kMenuEntry) << x << "," << y;
    // The pixel just before the text is still background, which pins the text's left edge.
    EXPECT_EQ(m.screen.readPixel(x - 1, y), 0) << x << "," << y;
  }
  // Only the well's inside is touched.
  const place::Rect& area = place::kMenuArea;
  EXPECT_EQ(m.screen.readPixel(area.x1, area.y1), 0);
  EXPECT_EQ(m.screen.readPixel(area.x2, area.y2), 0);
  EXPECT_EQ(m.screen.readPixel(51, 100), 7);
  EXPECT_EQ(m.screen.readPixel(169, 100), 7);
  EXPECT_EQ(m.screen.readPixel(100, 24), 7);
  EXPECT_EQ(m.screen.readPixel(100, 180), 7);
}

TEST(RunMainMenu, MovesTheCursorAndActsOnEnter) {
  struct Case {
    std::vector<std::string> keys;
    int cursor;
    ScreenId next;
  };
  // Each path starts on entry 1. Plain P and H move down and up like the arrows, while the lower
  // case letters do nothing. Seven times P goes 2, 3, 4, 5, 6, 1, 2, so Enter then acts on entry
  // 2.
  const std::vector<Case> cases = {
      {.keys = {kEnterKey}, .cursor = 1, .next = ScreenId::StartNewGame},
      {.keys = {arrowDown(), kEnterKey}, .cursor = 2, .next = ScreenId::SetLevel},
      {.keys = {"P", "P", kEnterKey}, .cursor = 3, .next = ScreenId::ShowInstructions},
      {.keys = {arrowDown(), "P", arrowDown(), kEnterKey},
       .cursor = 4,
       .next = ScreenId::ShowScoreboard},
      {.keys = {arrowUp(), arrowUp(), kEnterKey}, .cursor = 5, .next = ScreenId::SetSpeed},
      {.keys = {"H", kEnterKey},
       .cursor = 6,
       .next = ScreenId::ExitGame},  // up from the first entry wraps to the last
      {.keys = {arrowUp(), arrowDown(), kEnterKey},
       .cursor = 1,
       .next = ScreenId::StartNewGame},  // and down wraps back
      {.keys = {"P", "P", "P", "P", "P", "P", "P", kEnterKey},
       .cursor = 2,
       .next = ScreenId::SetLevel},
      {.keys = {"h", "p", arrowLeft(), arrowRight(), "x", " ", KeyBuffer::extended(28), kEnterKey},
       .cursor = 1,
       .next = ScreenId::StartNewGame},
      {.keys = {KeyBuffer::extended(keycode::kEsc), "P", kEscKey},
       .cursor = 2,
       .next = ScreenId::ExitGame},  // extended 27 is not Esc
  };
  for (const Case& c : cases) {
    TestMachine m;
    m.game.state.menuCursor = 1;
    // The keys are all waiting before the menu runs, so it has to take them in order and must not
    // discard what was typed ahead.
    for (const std::string& key : c.keys) ASSERT_TRUE(m.device.pushKey(key));
    EXPECT_EQ(runMainMenu(m.game), c.next) << c.keys.size() << " keys";
    EXPECT_EQ(m.game.state.menuCursor, c.cursor) << c.keys.size() << " keys";
  }
}

TEST(RunMainMenu, EscLeavesFromEveryEntry) {
  for (int entry = 1; entry <= 6; ++entry) {
    TestMachine m;
    m.game.state.menuCursor = entry;
    m.device.pushKey(kEscKey);
    EXPECT_EQ(runMainMenu(m.game), ScreenId::ExitGame) << entry;
    // Esc is the only key pressed, so the highlight comes from entering the menu and not from a
    // move, and it stays on the screen after leaving.
    EXPECT_EQ(outlineColour(m.screen, entry), colour::kMenuHighlight) << entry;
  }
}

TEST(RunMainMenu, TheHighlightFollowsTheCursorAlone) {
  TestMachine m;
  useLineFont(m.game);
  drawMainMenu(m.game);
  // The script mixes keys with checks, so the screen is looked at between moves while runMainMenu
  // is still running. From entry 1, up wraps to 6, and two downs then lead through 1 to 2. The
  // closing Esc is what lets the call return.
  KeyScript script;
  script.then([&] { EXPECT_EQ(outlineColour(m.screen, 1), colour::kMenuHighlight); })
      .type(arrowUp())
      .then([&] {
        EXPECT_EQ(outlineColour(m.screen, 6), colour::kMenuHighlight);
        EXPECT_EQ(outlineColour(m.screen, 1), 0);
        // Taking the highlight off entry 1 must not wipe the text inside it.
        EXPECT_EQ(m.screen.readPixel(74, 70), colour::kMenuEntry);  // the entry text stays
      })
      .type({arrowDown(), arrowDown()})
      .then([&] {
        EXPECT_EQ(outlineColour(m.screen, 2), colour::kMenuHighlight);
        for (int entry : {1, 3, 4, 5, 6}) EXPECT_EQ(outlineColour(m.screen, entry), 0) << entry;
      })
      .type("q")  // ignored: the highlight stays
      .then([&] { EXPECT_EQ(outlineColour(m.screen, 2), colour::kMenuHighlight); })
      .type(kEscKey);
  script.start(m.device);
  EXPECT_EQ(runMainMenu(m.game), ScreenId::ExitGame);
}

TEST(RunMainMenu, TheScoreboardEntryClearsTheWellFirst) {
  TestMachine m;
  m.screen.fillBox(0, 0, kScreenWidth - 1, kScreenHeight - 1, 7);
  m.game.state.menuCursor = 4;
  m.device.pushKey(kEnterKey);
  // Only runMainMenu is called here, so the clearing has to be done by the menu on its way out,
  // not by the scoreboard screen.
  EXPECT_EQ(runMainMenu(m.game), ScreenId::ShowScoreboard);
  EXPECT_TRUE(allOfColour(m.screen, place::kMenuArea, 0));
  EXPECT_EQ(m.screen.readPixel(51, 25), 7);
  EXPECT_EQ(m.screen.readPixel(100, 24), 7);
  EXPECT_EQ(m.screen.readPixel(169, 179), 7);
  EXPECT_EQ(m.screen.readPixel(168, 180), 7);
}

TEST(StartNewGame, ResetsTheScoreTheMeterAndTheLevel) {
  TestMachine m;
  useLineFont(m.game);
  m.screen.fillBox(0, 0, kScreenWidth - 1, kScreenHeight - 1, 7);
  GameState& s = m.game.state;
  // The score, the row counts, the meter and the level start away from their reset values, so a
  // field left alone fails its check. The level has to come from startLevel, 3, and not from the 9
  // reached before.
  s.score = 4321;
  s.rowsCleared = 3;
  s.rowsTotal = 17;
  s.meterY = 95;
  s.level = 9;  // reached in the last game
  s.startLevel = 3;
  s.previewOn = 0;
  s.dropDelay = 12;
  EXPECT_EQ(startNewGame(m.game), ScreenId::PlayGame);
  EXPECT_EQ(s.score, 0);
  EXPECT_EQ(s.rowsCleared, 0);
  EXPECT_EQ(s.rowsTotal, 0);
  EXPECT_EQ(s.meterY, place::kMeterBottomY);
  EXPECT_EQ(s.level, 3);
  EXPECT_EQ(s.previewOn, 0);  // settings are kept
  EXPECT_EQ(s.dropDelay, 12);
  const place::Rect& area = place::kMenuArea;
  const place::Rect& box = place::kLevelBox;
  EXPECT_TRUE(allOfColour(m.screen, place::kMeterColumn, colour::kPanel));  // the empty meter
  EXPECT_TRUE(allOfColour(m.screen, area.x1, place::kWell.y1, area.x2, area.y2, 0));  // the well
  // In the line font a digit is one row of 8 pixels at the top of its cell, so the box has the
  // text colour in the first 8 pixels of its top row and the panel colour everywhere else.
  EXPECT_TRUE(allOfColour(m.screen, box.x1, box.y1 + 1, box.x2, box.y2, colour::kPanel));
  EXPECT_TRUE(allOfColour(m.screen, box.x1, box.y1, box.x1 + 7, box.y1, colour::kLevelText));
  EXPECT_TRUE(allOfColour(m.screen, box.x1 + 8, box.y1, box.x2, box.y1, colour::kPanel));
  EXPECT_EQ(m.screen.readPixel(place::kNumberX, box.y1), 7);  // the leading blank draws nothing
  EXPECT_EQ(m.screen.readPixel(100, 180), 7);                 // the floor stays
}

}  // namespace
