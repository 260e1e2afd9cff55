#include "icons.h"

#include <array>
#include <cmath>
#include <vector>

#include "art_kit.h"
#include "png/png_writer.h"
#include "present/default_palette.h"

namespace {

// Four rows of four cells: the cell image in each (1..7 the shapes, 8 the gem, 9 the bomb), or a
// blank for none. An orange shape turns over a stack with a gem about to pair up.
const char* const kIconCells[4] = {
    "  3 ",  //
    " 333",  //
    "7 51",  //
    "7781",
};

}  // namespace

void paintIconArt(ScreenServices& screen, int x, int y) {
  screen.fillBox(x, y, x + kIconArtSize - 1, y + kIconArtSize - 1, 0);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      const char c = kIconCells[row][col];
      if (c != ' ') paintCellImage(screen, c - '0', x + 10 * col, y + 10 * row);
    }
}

void writeIconPng(const std::filesystem::path& file, const Frame& frame, int x, int y, int size) {
  const Palette& palette = defaultVgaPalette();
  const double step = static_cast<double>(kIconArtSize) / size;  // art pixels per icon pixel
  const auto side = static_cast<std::size_t>(size);
  std::vector<std::uint8_t> rgba(side * side * 4);
  for (int oy = 0; oy < size; ++oy) {
    for (int ox = 0; ox < size; ++ox) {
      // Sum the art under this pixel, each art pixel weighted by the area it covers; colour is
      // weighted by coverage too, so transparent ground does not darken the edges.
      double r = 0, g = 0, b = 0, alpha = 0;
      const double left = ox * step, top = oy * step;
      for (int ay = static_cast<int>(top); ay < kIconArtSize && ay < top + step; ++ay) {
        const double h = std::min<double>(ay + 1, top + step) - std::max<double>(ay, top);
        for (int ax = static_cast<int>(left); ax < kIconArtSize && ax < left + step; ++ax) {
          const double w = std::min<double>(ax + 1, left + step) - std::max<double>(ax, left);
          const int index = frame[static_cast<std::size_t>((y + ay) * kScreenWidth + x + ax)];
          if (index == 0) continue;
          const Rgb6& c = palette[static_cast<std::size_t>(index)];
          const double a = w * h;
          r += a * widenLevel(c.r);
          g += a * widenLevel(c.g);
          b += a * widenLevel(c.b);
          alpha += a;
        }
      }
      std::uint8_t* p =
          &rgba[(static_cast<std::size_t>(oy) * side + static_cast<std::size_t>(ox)) * 4];
      if (alpha > 0) {
        p[0] = static_cast<std::uint8_t>(std::lround(r / alpha));
        p[1] = static_cast<std::uint8_t>(std::lround(g / alpha));
        p[2] = static_cast<std::uint8_t>(std::lround(b / alpha));
        p[3] = static_cast<std::uint8_t>(std::lround(255 * alpha / (step * step)));
      }
    }
  }
  png::writePngRgba(file, size, size, rgba);
}
