#pragma once

#include <string>

#include "platform/frame.h"

// Writes the frame as a 320x200 RGB PNG in the given palette; throws on failure.
void writeFramePng(const std::string& path, const Frame& frame, const Palette& palette);
