#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "files/file_places.h"
#include "files/file_system_calls.h"
#include "machine/device.h"
#include "machine/file_answer.h"

// The device's files on a POSIX system, for the window and the headless device alike: the data
// files in one folder and the score file in another, both the working directory unless given.
// The folders are looked at on every call, so a relative one follows the working directory.
// A score folder that does not exist yet is made (mode 0700, with any missing parents) when the
// score file is first updated. The update holds an advisory lock (flock) on the score file from
// its read to its write, so that every copy of the game on the machine takes its turn; a lock
// that another process keeps is waited on for a while only (LockWait). The places' notes are added
// to the reasons of failed answers.
class PosixFiles {
 public:
  // How the update waits while another process holds the score file's lock (a copy of the game
  // that was stopped, another program): a stuck holder must not freeze the game.
  struct LockWait {
    // The longest wait; then the update goes on unlocked, as on a file system without locks.
    std::chrono::milliseconds limit{2000};
    // Asked between tries, a few hundredths of a second apart; true ends the wait at once (the
    // window was closed, a signal asks the program to stop). Unset: the wait goes on.
    std::function<bool()> stopWaiting;
    // Takes the one line said when the update goes on unlocked; unset: standard error.
    std::function<void(const std::string& line)> report;
  };

  explicit PosixFiles(std::filesystem::path dataFolder = ".",
                      std::filesystem::path scoresFolder = ".");
  // The score file's writes go through `calls` (a test's, to watch or fail them).
  explicit PosixFiles(FilePlaces places, const FileSystemCalls& calls = FileSystemCalls::system());

  // The device's file operations (see Device).
  FileAnswer findDataFile(std::string_view name) const;
  FileAnswer readDataFile(std::string_view name) const;
  FileAnswer updateScoreFile(std::string_view name, const ScoreFileUpdate& update) const;

  void setLockWait(LockWait wait) { lockWait_ = std::move(wait); }

  const std::filesystem::path& dataFolder() const { return places_.dataFolder; }
  const std::filesystem::path& scoresFolder() const { return places_.scoresFolder; }

 private:
  std::filesystem::path scoreEntry(std::string_view name) const;

  FilePlaces places_;
  const FileSystemCalls* calls_ = &FileSystemCalls::system();
  LockWait lockWait_;
};

// A device whose files are PosixFiles: the window's, the headless one and the page's (over its
// own file system) answer the game's file operations through one of these.
class PosixFileDevice : public Device {
 public:
  explicit PosixFileDevice(PosixFiles files) : files_(std::move(files)) {}

  FileAnswer findDataFile(std::string_view name) override { return files_.findDataFile(name); }
  FileAnswer readDataFile(std::string_view name) override { return files_.readDataFile(name); }
  FileAnswer updateScoreFile(std::string_view name, const ScoreFileUpdate& update) override {
    return files_.updateScoreFile(name, update);
  }

 protected:
  PosixFiles files_;
};
