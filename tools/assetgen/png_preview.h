#pragma once

#include <filesystem>

#include "platform/frame.h"

// Writes a rectangle of the frame as an RGB PNG, each pixel `scale` times larger, to look at.
void writePngPreview(const std::filesystem::path& file, const Frame& frame, const Palette& palette,
                     int x1, int y1, int x2, int y2, int scale);
