#pragma once

#include <string_view>

#include "machine/frame.h"

// A picture file's bytes (a 7-byte header, then the frame buffer) written over `frame`. A file
// that is not a whole 320x200 screen throws ScreenError "NAME: reason" and leaves the frame.
void loadPictureInto(Frame& frame, std::string_view fileName, std::string_view bytes);
