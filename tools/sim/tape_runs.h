#pragma once

#include <string>

// moldrake-sim --replay FILE: plays the tape as fast as it can, then prints what a script's
// `state`, `scores` and `text` lines would print at the end, and the frames shown (with
// --every-frame, each one's digest too). Returns the exit status.
int replayTape(const std::string& file, bool everyFrame);
