#include "menu/instructions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "menu/main_menu.h"
#include "menu/menu_test_support.h"
#include "present/default_palette.h"
#include "scores/scoreboard.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A picture file of one colour: the 7-byte header, then the 64000 bytes of the screen.
void writePicture(const fs::path& file, int colour) {
  std::string bytes = {'\xfd', '\x00', '\xa0', '\x00', '\x00', '\x00', '\xfa'};
  bytes += std::string(64000, static_cast<char>(colour));
  std::ofstream(file, std::ios::binary) << bytes;
}

// A machine in a folder with an instructions picture (colour 9) and a play screen (colour 5).
struct InstructionsFixture {
  TempDir dir;
  ScopedEnvironment cwd{dir.path()};
  TestMachine m;
  InstructionsFixture() {
    writePicture(dir.path() / "INSTRUCT.PIC", 9);
    writePicture(dir.path() / "screen.pic", 5);
    m.game.state.instructFile = "INSTRUCT.PIC";
    m.game.state.screenFile = "SCREEN.PIC";
    loadDefaultScoreTable(m.game);
    useLineFont(m.game);
  }
};

TEST(ShowInstructions, ShowsThePictureUntilAKeyAndReturnsByTheBanner) {
  InstructionsFixture f;
  GameState& s = f.m.game.state;
  s.score = 55;
  s.lastScore = 812;
  // Keys typed while the picture loads do not close it.
  for (const char* key : {"a", "\r", "\x1b"}) f.m.device.pushKey(key);
  bool pictureShown = false;
  KeyScript script;
  script.then([&] {
    pictureShown =
        allOfColour(f.m.screen, 0, 0, 319, 199, 9) && f.m.screen.palette() == defaultVgaPalette();
  });
  script.type(kEscKey);  // Esc only ends the instructions
  script.start(f.m.device);
  EXPECT_EQ(showInstructions(f.m.game), ScreenId::ShowGameOver);
  EXPECT_TRUE(pictureShown);
  EXPECT_EQ(s.score, 0);
  EXPECT_EQ(s.lastScore, 812);
  // The play screen is back, its score box showing the last score kept.
  EXPECT_EQ(f.m.screen.readPixel(0, 0), 5);
  EXPECT_EQ(f.m.screen.palette(), defaultVgaPalette());
  const place::Rect& box = place::kScoreBox;
  EXPECT_EQ(f.m.screen.readPixel(box.x1, box.y1), colour::kScoreText);
  EXPECT_EQ(f.m.screen.readPixel(box.x1 + 16, box.y1), colour::kScoreText);  // three digits
  EXPECT_EQ(f.m.screen.readPixel(box.x1 + 24, box.y1), colour::kPanel);
}

TEST(ShowInstructions, LeadsBackToTheMenuUnderTheGameOverBanner) {
  InstructionsFixture f;
  f.m.game.state.score = 9999;  // whatever it was, the instructions path brings 0 to the banner
  KeyScript().type("x").start(f.m.device);
  ScreenId next = showInstructions(f.m.game);
  ASSERT_EQ(next, ScreenId::ShowGameOver);
  next = showGameOver(f.m.game);
  ASSERT_EQ(next, ScreenId::DrawMainMenu);
  EXPECT_EQ(drawMainMenu(f.m.game), ScreenId::RunMainMenu);
  EXPECT_EQ(f.m.screen.readPixel(70, 8), colour::kBanner);  // the banner
  EXPECT_EQ(f.m.screen.readPixel(71, 9), colour::kPanel);
  EXPECT_EQ(f.m.screen.readPixel(70, 28), colour::kMenuTitle);  // the menu's title bar below it
  EXPECT_EQ(f.m.screen.readPixel(74, 70), colour::kMenuEntry);  // "Play game"
  EXPECT_TRUE(fs::exists(f.dir.path() / "scores.dat"));
  EXPECT_EQ(f.m.game.scores.rows[0].name, "corwin");
}

}  // namespace
