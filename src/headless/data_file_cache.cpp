#include "headless/data_file_cache.h"

#include <cstdint>

namespace {

constexpr std::int64_t kNanosPerSecond = 1000000000;

}  // namespace

bool DataFileCache::settled(const Stamp& stamp) {
  const std::int64_t now = stampClockNanos();
  return now != 0 && now - stamp.modifiedNanos > kNanosPerSecond;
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
