#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "machine/frame.h"

// The one PNG writer: the runner's shots, the asset generator's previews and icons. Each throws
// std::runtime_error when the file cannot be written.
namespace png {

// Writes the whole frame as a 320x200 RGB PNG in the given palette.
void writeFramePng(const std::filesystem::path& file, const Frame& frame, const Palette& palette);

// Writes a rectangle of the frame (corners included) as an RGB PNG, each pixel `scale` times
// larger, to look at.
void writeFramePng(const std::filesystem::path& file, const Frame& frame, const Palette& palette,
                   int x1, int y1, int x2, int y2, int scale);

// Writes width x height pixels of 8-bit red, green, blue and alpha, row by row, as a PNG.
void writePngRgba(const std::filesystem::path& file, int width, int height,
                  const std::vector<std::uint8_t>& rgba);

}  // namespace png
