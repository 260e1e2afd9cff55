/*
 * Passes each call straight to the system, leaving its result and errno untouched.
 */
#include "files/file_system_calls.h"

#include <stdio.h>
#include <unistd.h>

ssize_t FileSystemCalls::pread(int fd, void* buffer, std::size_t size, off_t offset) const {
  // Without the leading :: the method would call itself without end.
  return ::pread(fd, buffer, size, offset);
}

ssize_t FileSystemCalls::pwrite(int fd, const void* bytes, std::size_t size, off_t offset) const {
  return ::pwrite(fd, bytes, size, offset);
}

int FileSystemCalls::fsync(int fd) const {
  return ::fsync(fd);
}

int FileSystemCalls::rename(const char* from, const char* to) const {
  return ::rename(from, to);
}

const FileSystemCalls& FileSystemCalls::system() {
  // Lives until the program ends, so PosixFiles can keep its address.
  static const FileSystemCalls calls;
  return calls;
}
