#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/game.h"
#include "present/colours.h"
#include "present/places.h"

// Palette indexes of the default VGA palette that the art is painted with, besides the game's
// own (present/colours.h). The hue ring runs in steps of 24: bright (32..), soft (56..), pale
// (80..), then the same at medium (104..) and low (176..) intensity.
namespace colour {
inline constexpr int kBlack16 = 16;  // black, but not colour 0: counts as occupied
inline constexpr int kWhite = 15;
inline constexpr int kYellow = 14;
}  // namespace colour

// A small picture written as rows of characters, each character standing for one colour.
struct PixelArt {
  std::vector<std::string> rows;
  std::map<char, int> legend;
};

// Paints the art with its top-left corner at (x, y); a blank in a row leaves that pixel alone.
void stamp(ScreenServices& screen, int x, int y, const PixelArt& art);

// Draws text with the game's font at (x, y); returns the x after it.
int text(Game& game, int x, int y, int colour, std::string_view words);
// Text with a one-pixel shadow below and to the right.
int shadowText(Game& game, int x, int y, int colour, int shadow, std::string_view words);
// Width in pixels of text in the game's font.
inline int textWidth(std::string_view words) {
  return 8 * static_cast<int>(words.size());
}

// The three pictures, painted onto a screen that starts all colour 0.
void paintBlocksPicture(Game& game);
void paintScreenPicture(Game& game);
void paintInstructionsPicture(Game& game);

// Text in the game's font drawn `scale` times larger with strokes `scale` pixels thick, by the
// drawing macros' own scale command; rows are then recoloured top to bottom with `ramp`.
// Returns the x after it.
int bigText(Game& game, int x, int y, int scale, const std::vector<int>& ramp, int shadow,
            std::string_view words);

// A raised (or, with `sunken`, an inset) rectangle: light top-left and dark bottom-right edges.
void bevel(ScreenServices& screen, int x1, int y1, int x2, int y2, int light, int dark,
           bool sunken = false);

// A key cap with its label in the game's font, `width` pixels wide and 11 high; returns its
// right edge.
int keyCap(Game& game, int x, int y, int width, std::string_view label);

// A wall of dim stone blocks over the whole rectangle.
void stoneWall(ScreenServices& screen, int x1, int y1, int x2, int y2);

// The cell images of BLOCKS.PIC, to show them on the other pictures: shapes 1..7, then the gem
// (8) and the bomb (9).
void paintCellImage(ScreenServices& screen, int image, int x, int y);
