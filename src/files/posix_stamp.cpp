/*
 * Makes a FileStamp from a file's stat and reads the real-time clock in the same unit, nanoseconds
 * since 1970, so that the two can be compared.
 */
#include <sys/stat.h>

#include <ctime>

#include "files/file_stamp.h"

namespace {

constexpr std::int64_t kNanosPerSecond = 1000000000;

std::int64_t nanosOf(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * kNanosPerSecond + t.tv_nsec;
}

}  // namespace

bool stampOf(const std::filesystem::path& path, FileStamp& stamp) {
  struct stat st {};
  // A symbolic link is followed: the stamp is its target's.
  if (::stat(path.c_str(), &st) != 0) return false;
  stamp.device = static_cast<std::uint64_t>(st.st_dev);
  stamp.inode = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::int64_t>(st.st_size);
  stamp.modifiedNanos = nanosOf(st.st_mtim);
  stamp.changedNanos = nanosOf(st.st_ctim);
  return true;
}

std::int64_t stampClockNanos() {
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return 0;
  return nanosOf(now);
}
