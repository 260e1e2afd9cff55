#include "headless/data_file_cache.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <ctime>

namespace {

constexpr std::int64_t kNanosPerSecond = 1000000000;

std::int64_t nanosOf(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * kNanosPerSecond + t.tv_nsec;
}

}  // namespace

#if defined(_WIN32)

namespace {

// A FILETIME (100 ns steps since 1601) as nanoseconds since 1970, the clock settled() reads.
std::int64_t nanosOf(const FILETIME& t) {
  constexpr std::int64_t kStepsFrom1601To1970 = 116444736000000000;
  const auto steps = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  return (steps - kStepsFrom1601To1970) * 100;
}

}  // namespace

// Windows' stat has no inode and whole seconds only: the volume, the file index and the times come
// from the file's handle (a folder's too, opened for its attributes alone).
bool DataFileCache::stampOf(const std::filesystem::path& path, Stamp& stamp) {
  const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!known) return false;
  stamp.device = info.dwVolumeSerialNumber;
  stamp.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                         info.nFileSizeLow);
  stamp.modifiedNanos = nanosOf(info.ftLastWriteTime);
  // No change time of the entry itself: a file put in its place has a creation time of its own.
  stamp.changedNanos = nanosOf(info.ftCreationTime);
  return true;
}

#else

bool DataFileCache::stampOf(const std::filesystem::path& path, Stamp& stamp) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  stamp.device = static_cast<std::uint64_t>(st.st_dev);
  stamp.inode = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::int64_t>(st.st_size);
  stamp.modifiedNanos = nanosOf(st.st_mtim);
  stamp.changedNanos = nanosOf(st.st_ctim);
  return true;
}

#endif

bool DataFileCache::settled(const Stamp& stamp) {
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
  return nanosOf(now) - stamp.modifiedNanos > kNanosPerSecond;
}

FileAnswer DataFileCache::read(const PosixFiles& files, std::string_view name) {
  const std::filesystem::path& folder = files.dataFolder();
  Stamp folderBefore;
  if (!stampOf(folder, folderBefore)) return files.readDataFile(name);
  const auto key = std::make_pair(folder.string(), std::string(name));
  std::shared_ptr<const Entry> kept;
  {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(key);
    if (found != entries_.end()) kept = found->second;
  }
  if (kept && kept->folder == folderBefore) {
    Stamp file;
    if (stampOf(folder / kept->answer.name, file) && file == kept->file) {
      const std::lock_guard lock(mutex_);
      ++answersKept_;
      return kept->answer;
    }
  }
  FileAnswer answer = files.readDataFile(name);
  if (!answer.ok()) return answer;
  // Kept only when nothing moved in the folder while it was read (a rename or a new entry changes
  // the folder's times) and neither has changed of late: a write during the read leaves the
  // file's modification time within the last second.
  Stamp file, folderAfter;
  if (stampOf(folder / answer.name, file) && stampOf(folder, folderAfter) &&
      folderAfter == folderBefore && settled(file) && settled(folderAfter) &&
      static_cast<std::uint64_t>(file.size) == answer.bytes.size()) {
    auto fresh = std::make_shared<const Entry>(Entry{folderAfter, file, answer});
    const std::lock_guard lock(mutex_);
    entries_[key] = std::move(fresh);
  }
  return answer;
}

std::uint64_t DataFileCache::answersKept() const {
  const std::lock_guard lock(mutex_);
  return answersKept_;
}
