#pragma once

#include <filesystem>

#include "machine/frame.h"

// Writes a whole screen as a picture file: marker 0xFD, segment 0xA000, offset 0, length 64000
// (little-endian), then the 64000 pixels row by row.
void writePictureFile(const std::filesystem::path& file, const Frame& frame);
