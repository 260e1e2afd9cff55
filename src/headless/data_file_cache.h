#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "files/file_stamp.h"
#include "files/posix_files.h"
#include "machine/file_answer.h"

// The data files' answers, kept between the runs of one process that read them again and again
// (a verifier replays tape after tape, and every replay reads the same pictures and font). A kept
// answer is given only while the data folder and the file are as they were when it was read (the
// same file on the disk, size, modification and change times: FileStamp), so a file replaced,
// rewritten, renamed or joined by another spelling of its name is read again; a failed read is
// never kept. A file changed in the last second is not kept either: a second write in the same tick
// of the file system's clock would leave its times as they were. Shared by threads.
class DataFileCache {
 public:
  // What `files` answers for a read of `name`.
  FileAnswer read(const PosixFiles& files, std::string_view name);

  // Answers given from what was kept, for tests.
  std::uint64_t answersKept() const;

 private:
  using Stamp = FileStamp;
  struct Entry {
    Stamp folder;
    Stamp file;
    FileAnswer answer;
  };

  static bool settled(const Stamp& stamp);

  mutable std::mutex mutex_;
  // By the folder as named and the name as asked.
  std::map<std::pair<std::string, std::string>, std::shared_ptr<const Entry>> entries_;
  std::uint64_t answersKept_ = 0;
};
