#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "files/file_places.h"

namespace runner {

// Where the runner keeps scores.dat. Started from an installed copy away from any run folder, the
// runner would write the player's own table (and a test's names would land there), so unless it
// is asked to (--scores FILE, a run folder, or --data as the game takes it) it keeps its table in
// a fresh temporary folder instead, which goes when the run ends unless `keep`. Says where, in a
// line for standard error ("" when the table is where it was asked to be); a folder that cannot
// be made sets places.error.
struct RunnerScores {
  std::string line;
  std::optional<std::filesystem::path> temporaryFolder;  // made for this run
};
RunnerScores placeRunnerScores(FilePlaces& places, const std::optional<std::string>& scoresFile,
                               bool dataGiven, bool keep);

}  // namespace runner
