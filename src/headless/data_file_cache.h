#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "files/posix_files.h"
#include "machine/file_answer.h"

// The data files' answers, kept between the runs of one process that read them again and again
// (a verifier replays tape after tape, and every replay reads the same pictures and font). A kept
// answer is given only while the data folder and the file are as they were when it was read (the
// same inode, size, modification and change times), so a file replaced, rewritten, renamed or
// joined by another spelling of its name is read again; a failed read is never kept. A file
// changed in the last second is not kept either: a second write in the same tick of the file
// system's clock would leave its times as they were. Shared by threads.
class DataFileCache {
 public:
  // What `files` answers for a read of `name`.
  FileAnswer read(const PosixFiles& files, std::string_view name);

  // Answers given from what was kept, for tests.
  std::uint64_t answersKept() const;

 private:
  // What says that a folder or a file is as it was.
  struct Stamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNanos = 0;
    std::int64_t changedNanos = 0;
    bool operator==(const Stamp&) const = default;
  };
  struct Entry {
    Stamp folder;
    Stamp file;
    FileAnswer answer;
  };

  static bool stampOf(const std::filesystem::path& path, Stamp& stamp);
  static bool settled(const Stamp& stamp);

  mutable std::mutex mutex_;
  // By the folder as named and the name as asked.
  std::map<std::pair<std::string, std::string>, std::shared_ptr<const Entry>> entries_;
  std::uint64_t answersKept_ = 0;
};
