#pragma once

#include <filesystem>
#include <string_view>

#include "platform/file_answer.h"

// The device's files on a POSIX system, for the window and the headless device alike: the data
// files in one folder and the score file in another, both the working directory unless given.
// The folders are looked at on every call, so a relative one follows the working directory.
class PosixFiles {
 public:
  explicit PosixFiles(std::filesystem::path dataFolder = ".",
                      std::filesystem::path scoresFolder = ".");

  // The device's file operations (see Device).
  FileAnswer findDataFile(std::string_view name) const;
  FileAnswer readDataFile(std::string_view name) const;
  FileAnswer readScoreFile(std::string_view name) const;
  FileAnswer replaceScoreFile(std::string_view name, std::string_view head) const;

  const std::filesystem::path& dataFolder() const { return dataFolder_; }
  const std::filesystem::path& scoresFolder() const { return scoresFolder_; }

 private:
  std::filesystem::path dataFolder_;
  std::filesystem::path scoresFolder_;
};
