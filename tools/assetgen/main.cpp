// moldrake-assetgen: paints the game's three pictures with the game's own drawing code and writes
// them as picture files (and, with --png, as PNG files to look at), and the desktop icon at every
// size into icons/ beside them.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "art_kit.h"
#include "files/scoped_environment.h"
#include "headless/headless_device.h"
#include "icons.h"
#include "panel/play_screen.h"
#include "picture_file.h"
#include "png/png_writer.h"
#include "present/block_sprites.h"
#include "present/default_palette.h"
#include "present/text_items.h"
#include "present/vector_font.h"

namespace {

constexpr const char* kUsage = "usage: moldrake-assetgen [--font FONT.DAT] [--png] OUTDIR\n";

// Reads in binary mode so the bytes arrive unchanged. A file that cannot be opened throws, which
// main turns into a message and exit code 1; an empty file gives an empty string.
std::string readWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": cannot be opened");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A headless machine in the graphics mode, with the font's glyphs, for one picture to be painted
// on.
struct Machine {
  // Members are built in the order they are declared below, whatever this list says. Each is
  // handed the one above it, so device, screen and game must stay in that order.
  explicit Machine(const std::vector<std::string>& glyphs) : screen(device), game(screen) {
    screen.setGraphicsMode();
    for (std::size_t i = 0; i < glyphs.size(); ++i) game.font.glyphs[i] = glyphs[i];
  }
  HeadlessDevice device;
  ScreenServices screen;
  Game game;
};

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path fontFile = MOLDRAKE_FONT_FILE;
  std::filesystem::path outDir;
  bool png = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A --font with nothing after it fails this test, and its leading dash fails the directory
    // test too, so it ends in the usage text.
    if (arg == "--font" && i + 1 < argc) {
      fontFile = argv[++i];
    } else if (arg == "--png") {
      png = true;
    } else if (outDir.empty() && !arg.empty() && arg[0] != '-') {
      // Only one directory is taken: once outDir is set, a second plain argument falls through to
      // the usage text and exit code 2.
      outDir = arg;
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (outDir.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  try {
    std::filesystem::create_directories(outDir);
    // The font is read once, before anything is painted, so an unreadable font stops the run with
    // no picture written.
    const auto glyphs = readTextItems(readWholeFile(fontFile), 36);
    struct Picture {
      const char* name;
      void (*paint)(Game&);
    };
    const Picture pictures[] = {{"BLOCKS", paintBlocksPicture},
                                {"SCREEN", paintScreenPicture},
                                {"INSTRUCT", paintInstructionsPicture}};
    for (const Picture& picture : pictures) {
      // A new machine for each picture, because the painters expect a screen that is all colour 0.
      Machine machine(glyphs);
      Game& game = machine.game;
      ScreenServices& screen = machine.screen;
      picture.paint(game);
      writePictureFile(outDir / (std::string(picture.name) + ".PIC"), screen.frame());
      if (png) {
        png::writeFramePng(outDir / (std::string(picture.name) + ".png"), screen.frame(),
                           defaultVgaPalette(), 0, 0, kScreenWidth - 1, kScreenHeight - 1, 3);
        // The painter's address picks out the blocks picture. The extra image stops at the meter
        // step's bottom right corner, leaving out the rest of the screen.
        if (picture.paint == paintBlocksPicture) {
          png::writeFramePng(outDir / "CELLS.png", screen.frame(), defaultVgaPalette(), 0, 0,
                             place::kMeterImage.x2, place::kMeterImage.y2, 8);
        }
      }
    }
    {
      Machine machine(glyphs);
      ScreenServices& screen = machine.screen;
      // Painted once at (0, 0), the same corner writeIconPng reads from, and then resampled for
      // each size. At 16 an icon pixel covers 40 / 16 = 2.5 art pixels each way, at 128 only
      // 0.3125.
      paintIconArt(screen, 0, 0);
      std::filesystem::create_directories(outDir / "icons");
      for (const int size : kIconSizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size) + ".png";
        writeIconPng(outDir / "icons" / name, screen.frame(), 0, 0, size);
      }
    }
    if (png) {
      // The play screen as the game puts it up from these files, with a game under way.
      Machine machine(glyphs);
      Game& game = machine.game;
      ScreenServices& screen = machine.screen;
      // Bare names of files the loop above has already written, so this part must come after it.
      game.state.blocksFile = "BLOCKS.PIC";
      game.state.screenFile = "SCREEN.PIC";
      game.state.level = 3;
      game.state.dropDelay = 12;
      {
        // Lives only until the closing brace, so PLAY.png is written after it is gone.
        const ScopedEnvironment inOutDir(outDir);
        // Fills game.sprites, which every cell and meter step painted below is drawn from.
        captureBlockSprites(game.screen, game.state.blocksFile, game.sprites);
        drawPlayScreen(game);
      }
      // Each entry is the cell's class, then its x and y. Cells lie 10 pixels apart, with y 180
      // the lower row and 170 the one above.
      const int cells[][3] = {{1, 50, 180},  {1, 60, 180},   {2, 70, 180},   {2, 80, 180},
                              {3, 90, 180},  {10, 100, 180}, {10, 110, 180}, {5, 120, 180},
                              {6, 150, 180}, {9, 160, 180},  {7, 50, 170},   {4, 60, 170},
                              {4, 70, 170},  {3, 90, 170},   {6, 140, 170},  {6, 150, 170}};
      for (const auto& c : cells) paintClassCell(game.screen, game.sprites, c[0], c[1], c[2]);
      const SpecialCell special{2, 2};
      // The four cells of one falling shape: one at y 40 centred over three at y 50.
      paintShapeCell(screen, game.sprites, 5, 1, special, 110, 40);
      paintShapeCell(screen, game.sprites, 5, 2, special, 100, 50);
      paintShapeCell(screen, game.sprites, 5, 3, special, 110, 50);
      paintShapeCell(screen, game.sprites, 5, 4, special, 120, 50);
      // Stacks steps upwards from the bottom. A step is 10 pixels high, so moving by 10 leaves
      // neither gap nor overlap.
      for (int y = place::kMeterBottomY; y >= 120; y -= 10)
        screen.putImage(place::kMeterX, y, game.sprites.meterImage);
      // The four cells go side by side from the box's top left corner, at x offsets 0, 10, 20 and
      // 30.
      const place::Rect& preview = place::kPreviewBox;
      for (int n = 1; n <= 4; ++n)
        paintShapeCell(screen, game.sprites, 7, n, special, preview.x1 + 10 * (n - 1), preview.y1);
      int x = place::kNumberX;
      drawText(game.screen, game.font, x, place::kScoreBox.y1, colour::kScoreText, " 1250");
      png::writeFramePng(outDir / "PLAY.png", screen.frame(), defaultVgaPalette(), 0, 0,
                         kScreenWidth - 1, kScreenHeight - 1, 3);
    }
    if (png) {
      // Every glyph, large, to judge the font by.
      Machine machine(glyphs);
      Game& game = machine.game;
      ScreenServices& screen = machine.screen;
      text(game, 0, 0, 15, "ABCDEFGHIJKLM");
      text(game, 0, 8, 15, "NOPQRSTUVWXYZ");
      text(game, 0, 16, 15, "0123456789 OI");
      text(game, 0, 24, 15, "S5 O0 I1 Z2 B8");
      // The longest row has 14 characters of 8 pixels, 112 in all, and four rows of 8 make 32,
      // hence the corner (111, 31). Longer or extra rows need a larger corner.
      png::writeFramePng(outDir / "FONT.png", screen.frame(), defaultVgaPalette(), 0, 0, 111, 31,
                         8);
    }
  } catch (const std::exception& e) {
    // Files written before the failure stay in the output directory.
    std::cerr << "moldrake-assetgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
