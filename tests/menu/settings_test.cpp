/*
 * Drives setSpeed and setLevel with scripted keys and checks the stored value, the returned
 * screen, the unmoved menu cursor and the pixels of the value box and the prompt. The two table
 * tests give each case a fresh machine. The later ones run the main menu before or after a
 * setting, to see what becomes of keys typed behind Enter and whether the menu picture survives. A
 * KeyScript has to be started before the call it feeds, because the setting reads its keys inside
 * that call.
 */
#include "menu/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/main_menu.h"
#include "menu/menu_test_support.h"
#include "support/test_support.h"

namespace {

struct SettingCase {
  std::vector<std::string> keys;
  int value;
};

// Esc gives 0 and does not keep the old delay; 99 is cut to 50. A letter ends the number, so "5a"
// is 5 but "a5" is 0, while a leading blank is skipped.
TEST(SetSpeed, TakesTheTypedDelayWithinZeroToFifty) {
  const std::vector<SettingCase> cases = {
      {{kEscKey}, 0},
      {{kEnterKey}, 0},
      {{"9", "9", kEnterKey}, 50},
      {{"7", kEnterKey}, 7},
      {{"5", "0", kEnterKey}, 50},
      {{"1", "2", kEnterKey}, 12},
      {{"5", "a", kEnterKey}, 5},
      {{"a", "5", kEnterKey}, 0},
      {{"a", "b", kEnterKey}, 0},
      {{" ", "3", kEnterKey}, 3},
      {{"0", kEnterKey}, 0},
  };
  for (const SettingCase& c : cases) {
    TestMachine m;
    useLineFont(m.game);
    // Colour 7 everywhere lets the checks below tell pixels that were wiped or drawn from pixels
    // left alone.
    m.screen.fillBox(0, 0, kScreenWidth - 1, kScreenHeight - 1, 7);
    // No case expects 33, so a delay that was never stored fails in every row.
    m.game.state.dropDelay = 33;
    m.game.state.menuCursor = 5;
    KeyScript script;
    for (const std::string& key : c.keys) script.type(key);
    script.start(m.device);
    EXPECT_EQ(setSpeed(m.game), ScreenId::RunMainMenu);
    EXPECT_EQ(m.game.state.dropDelay, c.value) << c.keys.front();
    EXPECT_EQ(m.game.state.menuCursor, 5);
    // The delay box shows the value from x 298, no leading blank.
    const place::Rect& box = place::kDelayBox;
    EXPECT_EQ(m.screen.readPixel(box.x1, box.y1), colour::kDelayText);
    EXPECT_EQ(m.screen.readPixel(box.x1, box.y1 + 1), colour::kPanel);
    EXPECT_EQ(m.screen.readPixel(box.x2, box.y2), colour::kPanel);
    // Characters are 8 pixels wide, so a second digit starts here: 12 draws on this pixel, 7
    // leaves the panel colour.
    EXPECT_EQ(m.screen.readPixel(box.x1 + 8, box.y1),
              c.value >= 10 ? colour::kDelayText : colour::kPanel);
    // The prompt is wiped; nothing above it is touched.
    EXPECT_TRUE(allOfColour(m.screen, 51, 149, 164, 188, 0));
    // Row 148 lies just above the wiped area and column 165 just right of it.
    EXPECT_EQ(m.screen.readPixel(100, 148), 7);
    EXPECT_EQ(m.screen.readPixel(165, 160), 7);
  }
}

// The lower limit is 1 here, so Esc, a bare Enter, "0" and "a5" all give 1; 12 and 99 are cut to
// 11.
TEST(SetLevel, TakesTheTypedLevelWithinOneToEleven) {
  const std::vector<SettingCase> cases = {
      {{kEscKey}, 1},
      {{kEnterKey}, 1},
      {{"0", kEnterKey}, 1},
      {{"1", "2", kEnterKey}, 11},
      {{"1", "1", kEnterKey}, 11},
      {{"9", "9", kEnterKey}, 11},
      {{"5", "a", kEnterKey}, 5},
      {{"a", "5", kEnterKey}, 1},
      {{"3", kEnterKey}, 3},
      {{"1", "0", kEnterKey}, 10},
  };
  for (const SettingCase& c : cases) {
    TestMachine m;
    useLineFont(m.game);
    m.screen.fillBox(0, 0, kScreenWidth - 1, kScreenHeight - 1, 7);
    m.game.state.level = 6;
    // Both fields start at 6, which no case expects, so each must be written by the call.
    m.game.state.startLevel = 6;
    m.game.state.menuCursor = 2;
    KeyScript script;
    for (const std::string& key : c.keys) script.type(key);
    script.start(m.device);
    EXPECT_EQ(setLevel(m.game), ScreenId::RunMainMenu);
    EXPECT_EQ(m.game.state.level, c.value) << c.keys.front();
    EXPECT_EQ(m.game.state.startLevel, c.value);
    EXPECT_EQ(m.game.state.menuCursor, 2);
    // The level box shows the digits from x 222, after the blank that draws nothing at 214.
    const place::Rect& box = place::kLevelBox;
    EXPECT_EQ(m.screen.readPixel(box.x1, box.y1), colour::kLevelText);
    EXPECT_EQ(m.screen.readPixel(box.x1 + 8, box.y1),
              c.value >= 10 ? colour::kLevelText : colour::kPanel);
    // The leading blank's cell ends at this pixel and must still show the backdrop, not the panel.
    EXPECT_EQ(m.screen.readPixel(box.x1 - 1, box.y1), 7);
    EXPECT_EQ(m.screen.readPixel(box.x2, box.y2), colour::kPanel);
    EXPECT_TRUE(allOfColour(m.screen, 51, 149, 159, 180, 0));
    EXPECT_EQ(m.screen.readPixel(100, 148), 7);
    EXPECT_EQ(m.screen.readPixel(160, 160), 7);
  }
}

TEST(SetSpeed, KeysTypedAfterEnterGoToTheMenu) {
  TestMachine m;
  drawMainMenu(m.game);
  m.game.state.menuCursor = 5;
  KeyScript script;
  // Enter and "P" arrive at one moment, so "P" is already waiting when Enter is taken. Esc comes a
  // step later and ends the menu.
  script.type("2").typeTogether({kEnterKey, "P"}).type(kEscKey);
  script.start(m.device);
  EXPECT_EQ(setSpeed(m.game), ScreenId::RunMainMenu);
  EXPECT_EQ(runMainMenu(m.game), ScreenId::ExitGame);
  EXPECT_EQ(m.game.state.dropDelay, 2);
  EXPECT_EQ(m.game.state.menuCursor, 6);  // "P" moved the highlight down from "set speed"
}

TEST(SetLevel, KeysTypedAfterEnterAreDiscarded) {
  TestMachine m;
  drawMainMenu(m.game);
  m.game.state.menuCursor = 2;
  KeyScript script;
  // If either "P" survived, the menu would move its cursor off 2. Esc arrives after the discard
  // and so still reaches the menu.
  script.type("4").typeTogether({kEnterKey, "P", "P"}).type(kEscKey);
  script.start(m.device);
  EXPECT_EQ(setLevel(m.game), ScreenId::RunMainMenu);
  EXPECT_EQ(runMainMenu(m.game), ScreenId::ExitGame);
  EXPECT_EQ(m.game.state.level, 4);
  EXPECT_EQ(m.game.state.menuCursor, 2);
}

TEST(Settings, LeaveTheMenuAboveThePromptAlone) {
  TestMachine m;
  useLineFont(m.game);
  drawMainMenu(m.game);
  m.game.state.menuCursor = 5;
  m.device.pushKey(kEscKey);
  runMainMenu(m.game);  // draws the highlight on "set speed"
  // The captured rows stop at 148, one above the first row the prompts wipe.
  const Image menu = m.screen.captureImage(52, 25, 168, 148);
  // The temporary script may die at once: start() moves its steps into state that the wakeup
  // callback shares.
  KeyScript().type({"9", kEnterKey}).start(m.device);
  setSpeed(m.game);
  EXPECT_EQ(m.screen.captureImage(52, 25, 168, 148), menu);
  KeyScript().type({"9", kEnterKey}).start(m.device);
  setLevel(m.game);
  EXPECT_EQ(m.screen.captureImage(52, 25, 168, 148), menu);
}

}  // namespace
