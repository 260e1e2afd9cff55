#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "files/file_system_calls.h"
#include "files/posix_files.h"
#include "machine/file_answer.h"

// The steps the device's file answers are made of on every system: a step that cannot go on
// throws a Refusal, and answer() turns it into the answer's reason.
namespace filesteps {

// Why an operation stopped, in the words the answer gives.
struct Refusal {
  std::string reason;
  bool missing = false;
};

[[noreturn]] void refuse(std::string reason);
[[noreturn]] void refuseErrno(int error);

// Closes the descriptor on every path out.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int d) : fd(d) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();
};

// The entry's own spelling, for the answer.
std::string entryName(const std::filesystem::path& entry);

// Runs `operation` into an answer for `entry`: what it fills in, or the reason it stopped.
template <typename Operation>
FileAnswer answer(const std::filesystem::path& entry, Operation operation) {
  FileAnswer a;
  a.name = entryName(entry);
  try {
    operation(a);
  } catch (const Refusal& r) {
    a.bytes.clear();
    a.error = r.reason;
    a.missing = r.missing;
  }
  return a;
}

// Opens a regular file (through any links), never waiting on anything else.
int openRegular(const std::filesystem::path& path, int accessFlags);

// Everything from `offset` to the end of the file.
std::string readFrom(const FileSystemCalls& sys, int fd, off_t offset);
void writeAt(const FileSystemCalls& sys, int fd, std::string_view bytes, off_t offset);

// A failed answer's reason, with where the file was looked for.
FileAnswer noted(FileAnswer a, const std::string& note);

// The answer of a score file operation when no folder for the file could be named.
FileAnswer noScoresFolder(std::string_view name, const std::string& reason);

// The one line said when the update goes on without the lock another process keeps: to the
// wait's report, else to standard error.
void sayGoingOnUnlocked(const PosixFiles::LockWait& wait, const std::string& name);

// The score file's update on this system: makes the score folder when missing, takes the lock
// (waiting as `wait` says), reads the file at `entry` and writes update's bytes over its start.
void updateScoreFileLocked(const FileSystemCalls& sys, const std::filesystem::path& folder,
                           const std::filesystem::path& entry, const PosixFiles::LockWait& wait,
                           const ScoreFileUpdate& update);

}  // namespace filesteps
