#include "files/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "files/data_file.h"

namespace {

namespace fs = std::filesystem;

// Why an operation stopped, in the words the answer gives.
struct Refusal {
  std::string reason;
  bool missing = false;
};

[[noreturn]] void refuse(std::string reason) {
  throw Refusal{std::move(reason)};
}

[[noreturn]] void refuseErrno(int error) {
  throw Refusal{openFailureText(error), error == ENOENT};
}

// Closes the descriptor on every path out.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int d) : fd(d) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The entry's own spelling, for the answer.
std::string entryName(const fs::path& entry) {
  return entry.filename().string();
}

// Runs `operation` into an answer for `entry`: what it fills in, or the reason it stopped.
template <typename Operation>
FileAnswer answer(const fs::path& entry, Operation operation) {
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
int openRegular(const fs::path& path, int accessFlags) {
  int error = 0;
  const int fd = openRegularFile(path, accessFlags, error);
  if (fd < 0) refuseErrno(error);
  return fd;
}

// Reads at an offset until `size` bytes or the end of the file.
std::size_t readAt(int fd, char* buffer, std::size_t size, off_t offset) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, buffer + got, size - got, offset + static_cast<off_t>(got));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      refuseErrno(errno);
    }
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// Everything from `offset` to the end of the file.
std::string readFrom(int fd, off_t offset) {
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::pread(fd, chunk, sizeof chunk, offset);
    if (n == 0) return bytes;
    if (n < 0) {
      if (errno == EINTR) continue;
      refuseErrno(errno);
    }
    bytes.append(chunk, static_cast<std::size_t>(n));
    offset += n;
  }
}

void writeAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      refuseErrno(errno);
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Where a link in the score file's place leads, so that the new table replaces the link's
// target and the link stays a link (a shared score file does not fork).
fs::path followLinks(const fs::path& name) {
  fs::path at = name;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(at, ec)) || ec) return at;
    const fs::path to = fs::read_symlink(at, ec);
    if (ec) refuse(ec.message());
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  refuseErrno(ELOOP);
}

// Makes a finished rename last through a power loss.
void syncFolderOf(const fs::path& file) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) refuseErrno(errno);
  // Some file systems cannot sync a folder; the rename stands all the same.
  if (::fsync(dir.fd) != 0 && errno != EINVAL && errno != ENOTSUP) refuseErrno(errno);
}

// Writes `head`, then whatever the old file held past it (as writing over its start would have
// left it), to a new file beside the target and renames it into the target's place: the file on
// disk is always the whole old file or the whole new one.
void replaceStart(const fs::path& target, int old, std::string_view head) {
  fs::path fresh = target;
  fresh += ".new";
  // A stale new file (or a link left in its name) is removed, and the new one is created afresh,
  // never through a link: whatever lies in the folder cannot redirect the write elsewhere.
  std::error_code stale;
  if (fs::is_directory(fs::symlink_status(fresh, stale))) refuseErrno(EISDIR);
  fs::remove(fresh, stale);
  Descriptor out(::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (out.fd < 0) refuseErrno(errno);
  try {
    struct stat st {};
    if (old >= 0 && ::fstat(old, &st) == 0) ::fchmod(out.fd, st.st_mode & 07777);  // keep its mode
    writeAll(out.fd, head.data(), head.size());
    if (old >= 0) {
      char chunk[65536];
      off_t at = static_cast<off_t>(head.size());
      for (std::size_t n; (n = readAt(old, chunk, sizeof chunk, at)) > 0;) {
        writeAll(out.fd, chunk, n);
        at += static_cast<off_t>(n);
      }
    }
    if (::fsync(out.fd) != 0) refuseErrno(errno);
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0) refuseErrno(errno);
    std::error_code ec;
    fs::rename(fresh, target, ec);
    if (ec) refuse(ec.message());
  } catch (...) {
    std::error_code ignored;
    fs::remove(fresh, ignored);
    throw;
  }
  syncFolderOf(target);
}

// A failed answer's reason, with where the file was looked for.
FileAnswer noted(FileAnswer a, const std::string& note) {
  if (!a.ok() && !note.empty()) a.error += "; " + note;
  return a;
}

// Makes a missing folder and its missing parents, private to the user as the XDG folders are.
void makeFolder(const fs::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return;
  fs::path at;
  for (const fs::path& part : folder) {
    at /= part;
    if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) refuseErrno(errno);
  }
}

}  // namespace

PosixFiles::PosixFiles(std::filesystem::path dataFolder, std::filesystem::path scoresFolder) {
  places_.dataFolder = std::move(dataFolder);
  places_.scoresFolder = std::move(scoresFolder);
}

PosixFiles::PosixFiles(FilePlaces places) : places_(std::move(places)) {}

FileAnswer PosixFiles::findDataFile(std::string_view name) const {
  const fs::path entry = resolveDataFile(places_.dataFolder, name);
  // Opened and closed at once, as a loader would open it.
  return noted(
      answer(entry, [&](FileAnswer&) { const Descriptor file(openRegular(entry, O_RDONLY)); }),
      places_.dataNote);
}

FileAnswer PosixFiles::readDataFile(std::string_view name) const {
  const fs::path entry = resolveDataFile(places_.dataFolder, name);
  return noted(answer(entry,
                      [&](FileAnswer& a) {
                        const Descriptor file(openRegular(entry, O_RDONLY));
                        a.bytes = readFrom(file.fd, 0);
                      }),
               places_.dataNote);
}

fs::path PosixFiles::scoreEntry(std::string_view name) const {
  if (!places_.scoresName.empty()) return places_.scoresFolder / places_.scoresName;
  return resolveDataFile(places_.scoresFolder, name);
}

FileAnswer PosixFiles::readScoreFile(std::string_view name) const {
  const fs::path entry = scoreEntry(name);
  return noted(answer(entry,
                      [&](FileAnswer& a) {
                        const Descriptor file(openRegular(followLinks(entry), O_RDONLY));
                        a.bytes = readFrom(file.fd, 0);
                      }),
               places_.scoresNote);
}

FileAnswer PosixFiles::replaceScoreFile(std::string_view name, std::string_view head) const {
  const fs::path entry = scoreEntry(name);
  return noted(answer(entry,
                      [&](FileAnswer&) {
                        makeFolder(places_.scoresFolder);
                        const fs::path target = followLinks(entry);
                        // Opened for reading and writing, so that a file the game may not change
                        // fails before anything is written; none when there is no such file yet.
                        int error = 0;
                        const Descriptor old(openRegularFile(target, O_RDWR, error));
                        if (old.fd < 0 && error != ENOENT) refuseErrno(error);
                        replaceStart(target, old.fd, head);
                      }),
               places_.scoresNote);
}
