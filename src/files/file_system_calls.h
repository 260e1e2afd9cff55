#pragma once

#include <sys/types.h>

#include <cstddef>

// The system calls that decide what of the score file reaches the disk, and in which order: the
// file layer makes them through this, so that a test can watch their order or make one fail.
// Each answers as the system call does (-1 with errno set on failure).
class FileSystemCalls {
 public:
  virtual ~FileSystemCalls() = default;
  virtual ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset) const;
  virtual ssize_t pwrite(int fd, const void* bytes, std::size_t size, off_t offset) const;
  virtual int fsync(int fd) const;
  virtual int rename(const char* from, const char* to) const;

  // The system's own.
  static const FileSystemCalls& system();
};
