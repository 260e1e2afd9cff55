#pragma once

#include <string>

#include "files/file_places.h"

namespace runner {

// moldrake-sim --verify FILE [--json]: replays the tape as a board would and prints the runs it
// would list, one line a run ("1: NAME|SCORE|LEVEL|ROWS|GAME SECONDS|DAILY DATE or -"), or with
// `json` the verdict as one JSON object. A refused tape prints its line on standard error (and
// the object on standard output with `json`) and gives the replay's failure status. Returns the
// exit status.
int verifyTapeFile(const std::string& file, bool json, const FilePlaces& places);

}  // namespace runner
