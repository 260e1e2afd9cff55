// Where the game's files are on a POSIX system: the binary from /proc/self/exe, the XDG folders.
#include <cstdlib>
#include <system_error>

#include "files/file_places.h"
#include "files/home_folder.h"
#include "files/process.h"
#include "files/utf8_path.h"

#ifndef MOLDRAKE_DATA_FROM_BINARY
// A build may define its own value. From a binary in /usr/bin, this one leads to
// /usr/share/games/moldrake.
#define MOLDRAKE_DATA_FROM_BINARY "../share/games/moldrake"
#endif

namespace fs = std::filesystem;

fs::path installedDataFromBinary() {
  return MOLDRAKE_DATA_FROM_BINARY;
}

FilePlaces findFilePlaces(const std::optional<std::string>& dataOption) {
  FilePlaceFacts facts;
  if (dataOption) facts.dataOption = pathFromUtf8(*dataOption);
  std::error_code ec;
  facts.binary = fs::read_symlink("/proc/self/exe", ec);
  // A link that cannot be read leaves the binary's path empty instead of throwing.
  if (ec) facts.binary.clear();
  // Here too a failure gives an empty path, not an exception: the working directory may have been
  // deleted.
  facts.workingDir = fs::current_path(ec);
  facts.xdgDataHome = environmentVariable("XDG_DATA_HOME");
  facts.home = homeFolder();
  facts.dataFilesIn = dataFilesIn;
  facts.sameFolder = sameFolderOnDisk;
  return chooseFilePlaces(facts);
}

fs::path findSettingsFolder() {
  return chooseSettingsFolder(std::getenv("XDG_CONFIG_HOME"), homeFolder().c_str());
}
