// Where the game's files are on Windows: the data beside the .exe when installed, the score file
// in the roaming application data folder, the settings in the local one.
#include <windows.h>
// After windows.h, which it needs.
#include <knownfolders.h>
#include <shlobj.h>

#include <optional>
#include <system_error>

#include "files/file_places.h"
#include "files/process.h"
#include "files/utf8_path.h"

namespace fs = std::filesystem;

namespace {

// The running program's own file.
fs::path moduleFile() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (size == 0) return {};
    if (size < name.size()) {
      name.resize(size);
      return fs::path(name);
    }
    name.resize(name.size() * 2);
  }
}

// The variable's folder when it is an absolute path, else the known folder; empty when neither.
fs::path folderOf(const char* variable, const KNOWNFOLDERID& known) {
  if (const std::optional<std::string> value = environmentVariable(variable)) {
    const fs::path folder = pathFromUtf8(*value);
    if (folder.is_absolute()) return folder;
  }
  PWSTR path = nullptr;
  fs::path folder;
  if (::SHGetKnownFolderPath(known, 0, nullptr, &path) == S_OK) folder = fs::path(path);
  ::CoTaskMemFree(path);
  return folder;
}

}  // namespace

fs::path installedDataFromBinary() {
  return ".";
}

FilePlaces findFilePlaces(const std::optional<std::string>& dataOption) {
  FilePlaceFacts facts;
  if (dataOption) facts.dataOption = pathFromUtf8(*dataOption);
  std::error_code ec;
  facts.binary = moduleFile();
  facts.workingDir = fs::current_path(ec);
  facts.appData = folderOf("APPDATA", FOLDERID_RoamingAppData);
  facts.dataFilesIn = dataFilesIn;
  facts.sameFolder = sameFolderOnDisk;
  return chooseFilePlaces(facts);
}

fs::path findSettingsFolder() {
  const fs::path local = folderOf("LOCALAPPDATA", FOLDERID_LocalAppData);
  return local.empty() ? local : local / "MolDrake";
}
