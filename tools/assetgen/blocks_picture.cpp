// BLOCKS.PIC: the cell images in the top band, the meter step beside them, the empty cell below.
#include "art_kit.h"

namespace {

// One bevelled shape cell: a light top-left edge, a dark bottom-right edge, a ring of the shape's
// signature colour (which the game reads back at (5,1) and (5,8)) round a brighter face with a
// glint. Pixel (5,0) carries a blast colour (every cell image holds one there), so a bomb landing
// on the cell blasts the column.
struct ShapeColours {
  int edge;       // top and left edge
  int signature;  // the ring
  int face;       // the centre
  int glint;      // the highlight on the face
  int shade;      // the lower right of the face
  int dark;       // bottom and right edge
  int notch;      // pixel (5,0), a blast colour
};

const char* const kShapeCell[10] = {
    "eeeenneeeq",  //
    "essssssssd",  //
    "esggffffsd",  //
    "esgfffffsd",  //
    "esffffffsd",  //
    "esfffffhsd",  //
    "esffffhhsd",  //
    "esfffhhhsd",  //
    "essssssssd",  //
    "qddddddddd",
};

PixelArt shapeCell(const ShapeColours& c) {
  PixelArt art;
  art.rows.assign(std::begin(kShapeCell), std::end(kShapeCell));
  art.legend = {{'e', c.edge},  {'s', c.signature}, {'f', c.face},  {'g', c.glint},
                {'h', c.shade}, {'d', c.dark},      {'n', c.notch}, {'q', c.signature}};
  return art;
}

// Shapes 1..7: green, purple, orange, coral, ice, rose, blue.
const ShapeColours kShapes[7] = {
    {72, colour::kShapeSignature[0], 47, 96, 120, 192, colour::kBlastEmber},    // 1 green
    {58, colour::kShapeSignature[1], 35, 83, 107, 202, colour::kBlastEmber},    // 2 purple
    {43, colour::kShapeSignature[2], 42, 67, 113, 186, colour::kBlastEmber},    // 3 orange
    {88, colour::kShapeSignature[3], 64, 89, 136, 205, colour::kBlastEmber},    // 4 coral
    {100, colour::kShapeSignature[4], 77, 101, 150, 224, colour::kBlastEmber},  // 5 ice
    {62, colour::kShapeSignature[5], 37, 86, 110, 181, colour::kBlastEmber},    // 6 rose
    {79, colour::kShapeSignature[6], 32, 55, 104, 176, colour::kBlastEmber},    // 7 blue
};

// Special cell of kind 1, the gem: a cut ruby held in a dark setting by four bright prongs.
// The pair colour at (0,0) makes it a pair cell; its signature is at (5,1) and (5,8).
const PixelArt kGem = {
    {
        "RkkkKKkkkR",  //
        "kkkSSSSkkk",  //
        "kkSllwlSkk",  //
        "kSlwwwllSk",  //
        "kSllwllmSk",  //
        "kSlllmmmSk",  //
        "kSlmmmmmSk",  //
        "kkSmmmmSkk",  //
        "kkkSSSSkkk",  //
        "RkkkkkkkkR",
    },
    {{'R', colour::kPair},
     {'K', colour::kBlastEmber},
     {'k', 184},
     {'l', 40},
     {'w', colour::kWhite},
     {'S', colour::kGemSignature},
     {'m', 4}},
};

// Special cell of kind 2, the bomb: a round teal shell, its neck at the top and a burning fuse.
// Its signature is a blast colour, and so is its neck at (5,0).
const PixelArt kBomb = {
    {
        "ggggttywyg",  //
        "gggdttdygg",  //
        "ggdttttdgg",  //
        "gdtaatttdg",  //
        "gdawttttdg",  //
        "gdttttttdg",  //
        "gdtttttddg",  //
        "ggdtttddgg",  //
        "gggdttddgg",  //
        "ggggddgggg",
    },
    {{'g', 20},
     {'y', colour::kYellow},
     {'w', colour::kWhite},
     {'t', colour::kBlastTeal},
     {'a', 52},
     {'d', 195}},
};

// One step of the level meter, 40x10: a glowing bar.
void paintMeterStep(ScreenServices& screen, int x, int y) {
  screen.fillBox(x, y, x + 39, y + 9, 186);
  screen.fillBox(x + 1, y + 1, x + 38, y + 8, 42);
  screen.drawLine(x + 1, y + 1, x + 38, y + 1, 67);
  screen.drawLine(x + 1, y + 2, x + 38, y + 2, 43);
  screen.drawLine(x + 1, y + 7, x + 38, y + 7, 114);
  screen.drawLine(x + 1, y + 8, x + 38, y + 8, 186);
}

}  // namespace

void paintCellImage(ScreenServices& screen, int image, int x, int y) {
  if (image >= 1 && image <= 7) stamp(screen, x, y, shapeCell(kShapes[image - 1]));
  if (image == 8) stamp(screen, x, y, kGem);
  if (image == 9) stamp(screen, x, y, kBomb);
}

void paintBlocksPicture(Game& game) {
  ScreenServices& screen = game.screen;
  for (int shape = 1; shape <= 7; ++shape)
    paintCellImage(screen, shape, place::kCellSize * (shape - 1), 0);
  paintCellImage(screen, 8, place::kSpecialImageX[0], 0);
  paintCellImage(screen, 9, place::kSpecialImageX[1], 0);
  paintMeterStep(screen, place::kMeterImage.x1, place::kMeterImage.y1);
  // The empty cell (place::kEraseImage) stays colour 0.
}
