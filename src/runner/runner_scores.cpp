#include "runner/runner_scores.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace runner {

RunnerScores placeRunnerScores(FilePlaces& places, const std::optional<std::string>& scoresFile,
                               bool dataGiven, bool keep) {
  if (scoresFile) {
    const fs::path file(*scoresFile);
    places.scoresFolder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    places.scoresName = file.filename().string();
    places.scoresNote = "--scores " + *scoresFile;
    places.error.clear();  // the user's data folder is not needed
    return {};
  }
  // Beside the data files of a run folder, as the game keeps it.
  if (dataGiven || places.scoresFolder == places.dataFolder) return {};
  const char* tmp = std::getenv("TMPDIR");
  const fs::path base = tmp != nullptr && *tmp == '/' ? fs::path(tmp) : fs::path("/tmp");
  std::string pattern = (base / "moldrake-sim-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    places.error = "no temporary folder for scores.dat in " + base.string() + ": " +
                   std::strerror(errno) + " (--scores FILE names one)";
    return {};
  }
  places.scoresFolder = name.data();
  places.scoresNote = "in " + places.scoresFolder.string();
  places.error.clear();
  const std::string table = (places.scoresFolder / "scores.dat").string();
  if (keep) {
    return {"moldrake-sim: the table is kept in " + table + " (--scores FILE keeps it elsewhere)",
            std::nullopt};
  }
  return {"moldrake-sim: the table is kept in " + table +
              " until the run ends (--keep leaves it, --scores FILE keeps it elsewhere)",
          places.scoresFolder};
}

}  // namespace runner
