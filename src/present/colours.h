#pragma once

// The colours the game reads back or draws, as palette indexes of the default VGA palette: the
// pictures are painted to match them, and the game tells cells apart by them.
namespace colour {

// The fill of every panel box the game draws (preview, meter, score, level and delay), and of
// the floor under its top line.
inline constexpr int kPanel = 183;
inline constexpr int kFloorLine = 111;  // the top line of the floor

// A cell's signature, at its pixels (5,1) and (5,8), tells which image it is: shapes 1..7, the
// special images of kinds 1 (the gem) and 2 (the bomb).
inline constexpr int kShapeSignature[7] = {144, 129, 114, 133, 152, 109, 105};
inline constexpr int kGemSignature = 112;
inline constexpr int kBombSignature = 123;

// Pixel (0,0) of a pair cell.
inline constexpr int kPair = 40;
// A landed cell blasts the column under it when its pixel (5,8) and pixel (5,0) of the cell under
// it both hold one of these; the bomb's signature is one of them.
inline constexpr int kBlastAqua = 51;
inline constexpr int kBlastTeal = kBombSignature;
inline constexpr int kBlastEmber = 184;

// A cleared row and a blasted column flash bright, then dark, then 0; the pair effect outlines
// its two cells.
inline constexpr int kFlashBright = 66;
inline constexpr int kFlashDark = 4;
inline constexpr int kPairOutline = 14;
// The game-over wipe flashes its columns in these colours before 0.
inline constexpr int kWipeBright = 14;
inline constexpr int kWipeDark = 4;

// The panel's numbers.
inline constexpr int kScoreText = 44;
inline constexpr int kLevelText = 46;
inline constexpr int kDelayText = 38;    // the label and the value
inline constexpr int kPreviewWait = 88;  // "wait" in the preview box when it is turned on

// The text entry's cursor: a filled square in a frame.
inline constexpr int kCursorFill = 14;
inline constexpr int kCursorFrame = 4;

// The menu, the settings and the table, drawn in the well.
inline constexpr int kMenuTitle = 72;
inline constexpr int kMenuEntry = 122;
inline constexpr int kMenuHighlight = 136;
inline constexpr int kSettingsPrompt = 64;
inline constexpr int kSettingsEntry = 74;
inline constexpr int kBanner = 14;       // "  Game Over"
inline constexpr int kTableTitle = 72;   // " High scores"
inline constexpr int kTableFooter = 88;  // "press any key"

}  // namespace colour
