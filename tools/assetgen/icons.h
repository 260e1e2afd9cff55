#pragma once

#include <filesystem>

#include "core/game.h"

// The desktop icon: a falling shape over a small stack of settled cells, painted with the cell
// images of BLOCKS.PIC. Its square of kIconArtSize pixels has its top-left corner at (x, y); the
// pixels of colour 0 are the icon's transparent ground.
inline constexpr int kIconArtSize = 40;
void paintIconArt(ScreenServices& screen, int x, int y);

// The sizes of the hicolor theme the icon is written at.
inline constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

// Writes the icon, painted at (x, y) of the frame, as `size`x`size` RGBA PNG: each pixel takes
// the average of the art it covers, so the smaller sizes stay blocks rather than noise.
void writeIconPng(const std::filesystem::path& file, const Frame& frame, int x, int y, int size);
