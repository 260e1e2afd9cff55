#pragma once

#include <string>

#include "files/file_places.h"

namespace runner {

// moldrake-sim --replay FILE: plays the tape as fast as it can, then prints what a script's
// `state`, `scores` and `text` lines would print at the end, and the frames shown (with
// --every-frame, each one's digest too). The data files are read from `places` to check them
// against the tape. Returns the exit status.
int replayTape(const std::string& file, bool everyFrame, const FilePlaces& places);

}  // namespace runner
