#include "files/file_places.h"

#include "files/data_files.h"
#include "files/file_stamp.h"
#include "files/posix_files.h"

namespace fs = std::filesystem;

namespace {

bool absolute(const std::optional<std::string>& path) {
  return path && !path->empty() && (*path)[0] == '/';
}

// The user's own data folder for the game; empty when the environment names none.
fs::path userDataFolder(const FilePlaceFacts& facts) {
  if (facts.appData) return facts.appData->empty() ? fs::path() : *facts.appData / "MolDrake";
  // A relative XDG_DATA_HOME is not one, by the XDG rules.
  if (absolute(facts.xdgDataHome)) return fs::path(*facts.xdgDataHome) / "moldrake";
  if (absolute(facts.home)) return fs::path(facts.home) / ".local" / "share" / "moldrake";
  return {};
}

// Takes `data` for the data files and keeps the score file in the user's data folder.
FilePlaces awayFromHere(const FilePlaceFacts& facts, fs::path data, std::string note) {
  FilePlaces places;
  places.dataFolder = std::move(data);
  places.dataNote = std::move(note);
  places.scoresFolder = userDataFolder(facts);
  if (places.scoresFolder.empty() && facts.appData) {
    places.error =
        "no folder to keep it in: APPDATA is not an absolute path, and Windows names no "
        "roaming application data folder";
  } else if (places.scoresFolder.empty()) {
    places.error =
        "no home folder to keep it in: neither XDG_DATA_HOME nor HOME is an absolute path, and "
        "the password database names none";
  } else {
    places.scoresNote = "in " + places.scoresFolder.string();
  }
  return places;
}

}  // namespace

FilePlaces chooseFilePlaces(const FilePlaceFacts& facts) {
  if (facts.dataOption) {
    return awayFromHere(facts, *facts.dataOption,
                        "looked in " + facts.dataOption->string() + " (--data)");
  }
  std::optional<fs::path> installed;
  if (!facts.binary.empty()) {
    installed = (facts.binary.parent_path() / facts.installedFromBinary).lexically_normal();
    // The binary's own folder ("." from it) is named without a closing separator.
    if (!installed->has_filename() && installed->has_relative_path()) {
      installed = installed->parent_path();
    }
  }
  // Started in the installed folder itself, by whatever path, the game is the installed one:
  // the score file is not written among the installed files.
  const bool hereIsInstalled = installed && facts.sameFolder(facts.workingDir, *installed);
  const std::vector<std::string> here =
      hereIsInstalled ? std::vector<std::string>{} : facts.dataFilesIn(".");
  if (!installed || !here.empty()) {
    FilePlaces places;
    if (here.empty()) {
      places.dataNote = "looked in the working directory";
    } else {
      places.dataNote = "run folder " + facts.workingDir.string() + ": it holds ";
      for (std::size_t i = 0; i < here.size(); ++i) places.dataNote += (i ? ", " : "") + here[i];
    }
    return places;
  }
  return awayFromHere(facts, *installed,
                      "looked in the working directory, then " + installed->string());
}

bool sameFolderOnDisk(const fs::path& a, const fs::path& b) {
  FileStamp first;
  FileStamp second;
  return stampOf(a, first) && stampOf(b, second) && first.sameFileAs(second);
}

std::vector<std::string> dataFilesIn(const fs::path& folder) {
  const PosixFiles files(folder, folder);
  std::vector<std::string> held;
  for (const char* name : datafiles::kDataFiles) {
    const FileAnswer found = files.findDataFile(name);
    if (found.ok()) held.push_back(found.name);
  }
  return held;
}

int countDataFiles(const fs::path& folder) {
  return static_cast<int>(dataFilesIn(folder).size());
}

fs::path chooseSettingsFolder(const char* xdgConfigHome, const char* home) {
  if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
    return fs::path(xdgConfigHome) / "moldrake";
  if (home != nullptr && home[0] == '/') return fs::path(home) / ".config" / "moldrake";
  return {};
}
