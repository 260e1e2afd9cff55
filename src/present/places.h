#pragma once

// Where things lie on the play screen and in the block picture, in pixels of the 320x200
// screen; a rectangle includes both its corners. The play screen's picture is painted to fit
// these places, and the game reads the board and draws its boxes at them.
namespace place {

struct Rect {
  int x1, y1, x2, y2;
};

// The well: 12 columns of 10 pixels from x 50, 19 rows from y 0, colour 0 when empty.
inline constexpr Rect kWell = {50, 0, 169, 189};
inline constexpr int kWellLastColumn = 160;  // the left edge of the rightmost column
inline constexpr int kWellLastRow = 180;     // the top edge of the bottom row
inline constexpr int kFloorTop = 190;        // the floor lies directly under the bottom row

// A new shape's origin: its 4x4 box covers the columns from x 100 to 139.
inline constexpr int kSpawnX = 100;
inline constexpr int kSpawnY = 0;

// The preview box; the waiting shape is centred in the 40 pixels from its left edge.
inline constexpr Rect kPreviewBox = {4, 16, 44, 36};
inline constexpr int kPreviewWidth = 40;

// The level meter's column, emptied when a game begins. Its steps, each the 40x10 meter image,
// fill upwards from y 180 to y 50 at x 6 (x 6 to 45); after the fourteenth the next would be at
// y 40, and the meter is full.
inline constexpr Rect kMeterColumn = {6, 44, 46, 190};
inline constexpr int kMeterX = 6;
inline constexpr int kMeterStepRight = 45;
inline constexpr int kMeterBottomY = 180;
inline constexpr int kMeterTopY = 50;
inline constexpr int kMeterFullY = 40;

// The score and the level are written from x 214 after one leading blank, so their digits begin
// at the left edge of their boxes (x 222). The delay is written from its box's corner, after the
// label "Delay".
inline constexpr int kNumberX = 214;
inline constexpr Rect kScoreBox = {222, 106, 302, 114};
inline constexpr Rect kLevelBox = {222, 116, 242, 124};
inline constexpr Rect kDelayBox = {298, 116, 314, 126};
inline constexpr int kDelayLabelX = 250;
// A level-up clears its own rectangle before it writes the new level: from the blank's x, and
// two pixels short of the level box's right edge.
inline constexpr Rect kLevelUpClear = {214, 116, 240, 124};

// Drawn inside the well: the menu's area (cleared for the menu and before the scoreboard), and
// the table's (cleared when the table is left).
inline constexpr Rect kMenuArea = {52, 25, 168, 179};
inline constexpr Rect kTableArea = {51, 25, 169, 189};

// The block picture: shapes 1..7 side by side from (0,0), the special images of kinds 1 and 2,
// the meter step after them, and the empty cell on its own.
inline constexpr int kCellSize = 10;
inline constexpr int kSpecialImageX[2] = {80, 90};
inline constexpr Rect kMeterImage = {100, 0, 139, 9};
inline constexpr Rect kEraseImage = {100, 100, 109, 109};

}  // namespace place
