#pragma once

#include <cstdint>
#include <filesystem>

// What says that a file or folder is as it was: which one it is on the disk (its device and
// inode; on Windows, whose C library gives every file the inode 0, its volume serial number and
// file index), its size, and its modification and change times.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNanos = 0;  // on the stamp clock (see stampClockNanos)
  std::int64_t changedNanos = 0;
  bool operator==(const FileStamp&) const = default;
  bool sameFileAs(const FileStamp& other) const {
    return device == other.device && inode == other.inode;
  }
};

// The stamp of what `path` names, through links; false when it cannot be looked at.
bool stampOf(const std::filesystem::path& path, FileStamp& stamp);

// The system clock now, in the nanoseconds of the stamps' times; 0 when it cannot be read.
std::int64_t stampClockNanos();
