// moldrake-assetgen: paints the game's three pictures with the game's own drawing code and writes
// them as picture files (and, with --png, as PNG files to look at).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "art_kit.h"
#include "picture_file.h"
#include "platform/default_palette.h"
#include "platform/headless/headless_device.h"
#include "png_preview.h"
#include "present/text_items.h"

namespace {

constexpr const char* kUsage = "usage: moldrake-assetgen [--font FONT.DAT] [--png] OUTDIR\n";

std::string readWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": cannot be opened");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path fontFile = MOLDRAKE_FONT_FILE;
  std::filesystem::path outDir;
  bool png = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--font" && i + 1 < argc) {
      fontFile = argv[++i];
    } else if (arg == "--png") {
      png = true;
    } else if (outDir.empty() && !arg.empty() && arg[0] != '-') {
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
    const auto glyphs = readTextItems(readWholeFile(fontFile), 36);
    struct Picture {
      const char* name;
      void (*paint)(Game&);
    };
    const Picture pictures[] = {{"BLOCKS", paintBlocksPicture},
                                {"SCREEN", paintScreenPicture},
                                {"INSTRUCT", paintInstructionsPicture}};
    for (const Picture& picture : pictures) {
      HeadlessDevice device;
      ScreenServices screen(device);
      Game game(screen);
      screen.setGraphicsMode();
      for (std::size_t i = 0; i < glyphs.size(); ++i) game.font.glyphs[i] = glyphs[i];
      picture.paint(game);
      writePictureFile(outDir / (std::string(picture.name) + ".PIC"), screen.frame());
      if (png) {
        writePngPreview(outDir / (std::string(picture.name) + ".png"), screen.frame(),
                        defaultVgaPalette(), 0, 0, kScreenWidth - 1, kScreenHeight - 1, 3);
        if (picture.paint == paintBlocksPicture) {
          writePngPreview(outDir / "CELLS.png", screen.frame(), defaultVgaPalette(), 0, 0, 139, 9,
                          8);
        }
      }
    }
    if (png) {
      // Every glyph, large, to judge the font by.
      HeadlessDevice device;
      ScreenServices screen(device);
      Game game(screen);
      screen.setGraphicsMode();
      for (std::size_t i = 0; i < glyphs.size(); ++i) game.font.glyphs[i] = glyphs[i];
      text(game, 0, 0, 15, "ABCDEFGHIJKLM");
      text(game, 0, 8, 15, "NOPQRSTUVWXYZ");
      text(game, 0, 16, 15, "0123456789 OI");
      text(game, 0, 24, 15, "S5 O0 I1 Z2 B8");
      writePngPreview(outDir / "FONT.png", screen.frame(), defaultVgaPalette(), 0, 0, 111, 31, 8);
    }
  } catch (const std::exception& e) {
    std::cerr << "moldrake-assetgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
