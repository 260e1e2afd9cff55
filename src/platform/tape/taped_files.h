#pragma once

#include <filesystem>
#include <vector>

#include "platform/tape/tape_format.h"

// The files of the working folder a run depends on: the four data files, known by their digest,
// and the score table, kept whole. Until the game opens its files through the device, this is
// how a tape carries them.
namespace tape {

// The files as the working folder holds them now (names matched regardless of letter case).
std::vector<TapedFile> snapshotWorkingFolder();

// A fresh folder under the system's temporary folder laid out as the tape's run found its own:
// the data files copied from the working folder (each checked against the tape's digest), the score
// table as it was, and missing what was missing. It is the working directory while the object
// lives, then removed, so a replay never touches the player's own scores.dat. Throws TapeError when
// the working folder's data files are not the ones the tape was recorded with.
class ReplayFolder {
 public:
  explicit ReplayFolder(const std::vector<TapedFile>& files);
  ~ReplayFolder();
  ReplayFolder(const ReplayFolder&) = delete;
  ReplayFolder& operator=(const ReplayFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

}  // namespace tape
