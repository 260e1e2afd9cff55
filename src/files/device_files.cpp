// What PosixFiles does alike on every system: the data files, the score file's name and the
// answer of its update. The locked update itself is each system's own (posix_files.cpp,
// windows_files.cpp).
#include <fcntl.h>

#include <utility>

#include "files/data_file.h"
#include "files/file_steps.h"
#include "files/posix_files.h"
#include "files/utf8_path.h"

namespace fs = std::filesystem;

using namespace filesteps;

PosixFiles::PosixFiles(std::filesystem::path dataFolder, std::filesystem::path scoresFolder) {
  places_.dataFolder = std::move(dataFolder);
  places_.scoresFolder = std::move(scoresFolder);
}

PosixFiles::PosixFiles(FilePlaces places, const FileSystemCalls& calls)
    : places_(std::move(places)), calls_(&calls) {}

FileAnswer PosixFiles::findDataFile(std::string_view name) const {
  const fs::path entry = resolveDataFile(places_.dataFolder, name);
  // Opened and closed at once, as a loader would open it.
  return noted(
      answer(entry, [&](FileAnswer&) { const Descriptor file(openRegular(entry, O_RDONLY)); }),
      places_.dataNote);
}

FileAnswer PosixFiles::readDataFile(std::string_view name) const {
  const fs::path entry = resolveDataFile(places_.dataFolder, name);
  return noted(answer(entry,
                      [&](FileAnswer& a) {
                        const Descriptor file(openRegular(entry, O_RDONLY));
                        a.bytes = readFrom(*calls_, file.fd, 0);
                      }),
               places_.dataNote);
}

fs::path PosixFiles::scoreEntry(std::string_view name) const {
  if (!places_.scoresName.empty()) return places_.scoresFolder / pathFromUtf8(places_.scoresName);
  return resolveDataFile(places_.scoresFolder, name);
}

FileAnswer PosixFiles::updateScoreFile(std::string_view name, const ScoreFileUpdate& update) const {
  if (!places_.error.empty()) return noScoresFolder(name, places_.error);
  const fs::path entry = scoreEntry(name);
  return noted(answer(entry,
                      [&](FileAnswer&) {
                        updateScoreFileLocked(*calls_, places_.scoresFolder, entry, lockWait_,
                                              update);
                      }),
               places_.scoresNote);
}
