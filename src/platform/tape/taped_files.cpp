/*
 * Records the state of a fixed set of working-folder files and later rebuilds that state in a
 * temporary folder for a replay. The ReplayFolder constructor checks the entries before it creates
 * anything, then fills the folder, and only as its last step makes it the working directory. The
 * destructor undoes this in reverse. The working directory belongs to the whole process, so
 * relative paths used elsewhere follow the switch too.
 */
#include "platform/tape/taped_files.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/data_file.h"

namespace tape {

namespace {

namespace fs = std::filesystem;

constexpr const char* kDataFiles[] = {"BLOCKS.PIC", "SCREEN.PIC", "FONT.DAT", "INSTRUCT.PIC"};
constexpr const char* kScoreFile = "scores.dat";
// The game reads 200 bytes of the score file; a larger one is kept up to this.
constexpr std::uintmax_t kMaxKeptBytes = 65536;

// The file is read to its end before the limit cuts it, so the limit bounds what is kept, not what
// is read. When the file can't be opened, bytes is left as it was.
bool readWhole(const fs::path& file, std::string& bytes, std::uintmax_t limit) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (bytes.size() > limit) bytes.resize(static_cast<std::size_t>(limit));
  return !in.bad();
}

TapedFile snapshot(const char* name, bool keepWhole) {
  TapedFile file;
  file.name = name;
  const fs::path path = resolveDataFile(name);
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // A status query that fails is recorded the same way as a missing file.
  if (ec || !fs::exists(status)) return file;  // Absent
  if (fs::is_directory(status)) {
    file.kind = TapedFile::Kind::Directory;
    return file;
  }
  std::string bytes;
  // An existing file that can't be read also becomes Other, which ReplayFolder refuses. The limit
  // of ~0ull cuts nothing, so a digest covers the whole file.
  if (!fs::is_regular_file(status) || !readWhole(path, bytes, keepWhole ? kMaxKeptBytes : ~0ull)) {
    file.kind = TapedFile::Kind::Other;
    return file;
  }
  if (keepWhole) {
    file.kind = TapedFile::Kind::Contents;
    file.contents = std::move(bytes);
  } else {
    file.kind = TapedFile::Kind::Digest;
    file.size = bytes.size();
    file.digest = fnv1a64(bytes);
  }
  return file;
}

}  // namespace

std::vector<TapedFile> snapshotWorkingFolder() {
  std::vector<TapedFile> files;
  for (const char* name : kDataFiles) files.push_back(snapshot(name, false));
  files.push_back(snapshot(kScoreFile, true));
  return files;
}

ReplayFolder::ReplayFolder(const std::vector<TapedFile>& files) {
  const fs::path from = fs::current_path();
  for (const TapedFile& file : files) {
    if (file.kind == TapedFile::Kind::Other) {
      throw TapeError(file.name +
                      " was neither a file nor a folder when the tape was recorded, "
                      "which a replay cannot make again");
    }
    // The name is joined to the temporary folder below, so it must be a single component: a slash
    // or \"..\" could lead out of that folder, and \".\" or an empty name would mean the folder
    // itself.
    if (file.name.empty() || file.name.find('/') != std::string::npos || file.name == "." ||
        file.name == "..") {
      throw TapeError("the tape names a file outside its folder: " + file.name);
    }
  }
  std::string pattern = (fs::temp_directory_path() / "moldrake-replay-XXXXXX").string();
  // mkdtemp writes the name it chose over the six X's, so it needs the string's own writable
  // buffer.
  if (!mkdtemp(pattern.data())) throw TapeError("no temporary folder for the replay");
  path_ = pattern;
  // The destructor does not run for an object whose constructor throws, so the handler has to
  // remove the half-filled folder itself.
  try {
    for (const TapedFile& file : files) {
      const fs::path target = path_ / file.name;
      switch (file.kind) {
        case TapedFile::Kind::Absent:
        case TapedFile::Kind::Other:
          break;
        case TapedFile::Kind::Directory:
          fs::create_directory(target);
          break;
        case TapedFile::Kind::Contents:
          std::ofstream(target, std::ios::binary) << file.contents;
          break;
        case TapedFile::Kind::Digest: {
          // Resolved while the player's folder is still the working directory. The copy is written
          // under the tape's spelling of the name, even where the source differs in letter case.
          const fs::path here = from / resolveDataFile(file.name);
          std::string bytes;
          if (!fs::is_regular_file(here) || !readWhole(here, bytes, ~0ull)) {
            throw TapeError(file.name + ": the tape was recorded with it, and " + from.string() +
                            " has none");
          }
          // The size is compared first, so a file of another length is refused without computing
          // its digest.
          if (bytes.size() != file.size || fnv1a64(bytes) != file.digest) {
            throw TapeError(file.name + " is not the one the tape was recorded with");
          }
          std::ofstream(target, std::ios::binary) << bytes;
          break;
        }
      }
    }
    // Switched only after every file is in place, so a failure above leaves the working directory
    // untouched.
    previous_ = fs::current_path();
    fs::current_path(path_);
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    throw;
  }
}

ReplayFolder::~ReplayFolder() {
  std::error_code ignored;
  // Steps out of the folder before deleting it. The error_code overloads keep a filesystem error
  // from throwing out of the destructor.
  fs::current_path(previous_, ignored);
  fs::remove_all(path_, ignored);
}

}  // namespace tape
