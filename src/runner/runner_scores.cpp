#include "runner/runner_scores.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "files/utf8_path.h"
namespace fs = std::filesystem;

namespace runner {

namespace {

#if defined(_WIN32)
// A new folder moldrake-sim-XXXXXX in the user's temporary folder (TMP, TEMP), as mkdtemp makes
// one on POSIX; empty, with `error` set, where none can be made.
fs::path makeTemporaryFolder(fs::path& base, std::string& error) {
  std::error_code failed;
  base = fs::temp_directory_path(failed);
  if (failed) {
    error = failed.message();
    return {};
  }
  std::random_device entropy;
  std::uniform_int_distribution<unsigned> letter(0, 35);
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "moldrake-sim-";
    for (int i = 0; i < 6; ++i) name += kLetters[letter(entropy)];
    if (fs::create_directory(base / name, failed)) return base / name;
    if (failed) break;
  }
  error = failed ? failed.message() : "every name taken";
  return {};
}
#else
// A new folder moldrake-sim-XXXXXX in $TMPDIR (an absolute one), else /tmp.
fs::path makeTemporaryFolder(fs::path& base, std::string& error) {
  const char* tmp = std::getenv("TMPDIR");
  base = tmp != nullptr && *tmp == '/' ? fs::path(tmp) : fs::path("/tmp");
  std::string pattern = (base / "moldrake-sim-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    error = std::strerror(errno);
    return {};
  }
  return fs::path(name.data());
}
#endif

}  // namespace

RunnerScores placeRunnerScores(FilePlaces& places, const std::optional<std::string>& scoresFile,
                               bool dataGiven, bool keep) {
  if (scoresFile) {
    const fs::path file = pathFromUtf8(*scoresFile);
    places.scoresFolder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    places.scoresName = file.filename().string();
    places.scoresNote = "--scores " + *scoresFile;
    places.error.clear();  // the user's data folder is not needed
    return {};
  }
  // Beside the data files of a run folder, as the game keeps it.
  if (dataGiven || places.scoresFolder == places.dataFolder) return {};
  fs::path base;
  std::string failure;
  const fs::path folder = makeTemporaryFolder(base, failure);
  if (folder.empty()) {
    places.error = "no temporary folder for scores.dat in " + base.string() + ": " + failure +
                   " (--scores FILE names one)";
    return {};
  }
  places.scoresFolder = folder;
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
