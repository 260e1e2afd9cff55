#pragma once

#include <sys/types.h>

#include <filesystem>

// Another process keeping a file locked (util-linux flock(1), as a stopped copy of the game or
// another program would): started in a process group of its own, it holds the lock from the
// constructor's return until the object lets it go (it holds the lock while its standard input
// stays open).
class LockHolder {
 public:
  explicit LockHolder(const std::filesystem::path& file);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // Whether it took the lock (false where there is no flock(1)).
  bool holding() const { return pid_ > 0; }
  // Whether it is still running, and so still holds the lock.
  bool stillHolding() const;

 private:
  pid_t pid_ = -1;
  int release_ = -1;  // the write end of the holder's standard input
};
