#include "scores/score_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/data_file.h"
#include "shell/game.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRecordSize = kScoreRecordSize;
constexpr std::size_t kFileSize = kRecordSize * kScoreRecordCount;

// A failure of the score file, worded "scores.dat: <the system's reason>".
[[noreturn]] void fail(const fs::path& file, const std::string& reason) {
  throw std::runtime_error(file.filename().string() + ": " + reason);
}

[[noreturn]] void failFromErrno(const fs::path& file, int error) {
  fail(file, openFailureText(error));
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

// Where a link in the score file's place leads, so that the new table replaces the link's
// target and the link stays a link (a shared score file does not fork).
fs::path followLinks(const fs::path& name) {
  fs::path at = name;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(at, ec)) || ec) return at;
    const fs::path to = fs::read_symlink(at, ec);
    if (ec) fail(name, ec.message());
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  failFromErrno(name, ELOOP);
}

// The score file as it stands, opened for reading and writing, so that one the game may not
// change fails before anything is written. A FIFO, socket or device is refused without waiting
// on it. No descriptor when there is no such file yet.
int openExisting(const fs::path& name, const fs::path& target) {
  int error = 0;
  const int fd = openRegularFile(target, O_RDWR, error);
  if (fd < 0 && error != ENOENT) failFromErrno(name, error);
  return fd;
}

// Reads at an offset until `size` bytes or the end of the file.
std::size_t readAt(const fs::path& name, int fd, char* buffer, std::size_t size, off_t offset) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, buffer + got, size - got, offset + static_cast<off_t>(got));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      failFromErrno(name, errno);
    }
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// The first 200 bytes of the file; bytes past its end read as 0, so a missing file reads as ten
// empty records.
std::string readRecords(const fs::path& name, int fd) {
  std::string bytes(kFileSize, '\0');
  if (fd >= 0) readAt(name, fd, bytes.data(), kFileSize, 0);
  return bytes;
}

void writeAll(const fs::path& name, int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      failFromErrno(name, errno);
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

// One record: the text scrambled, cut to 20 bytes or padded with plain blanks.
std::string recordFor(std::string_view text) {
  std::string record = scrambleText(text.substr(0, kRecordSize));
  record.resize(kRecordSize, ' ');
  return record;
}

std::string recordsOf(const HighScoreTable& table) {
  std::string bytes;
  for (const HighScoreRow& row : table.rows) {
    bytes += recordFor(row.name);
    bytes += recordFor(row.score);
  }
  return bytes;
}

// Makes a finished rename last through a power loss.
void syncFolderOf(const fs::path& name, const fs::path& file) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) failFromErrno(name, errno);
  // Some file systems cannot sync a folder; the rename stands all the same.
  if (::fsync(dir.fd) != 0 && errno != EINVAL && errno != ENOTSUP) failFromErrno(name, errno);
}

// Writes the ten records, then whatever the old file held past them (a record-by-record write
// would have left it), to a new file beside the target and renames it into the target's place:
// the file on disk is always the whole old table or the whole new one.
void replaceRecords(const fs::path& name, const fs::path& target, int old,
                    const std::string& records) {
  fs::path fresh = target;
  fresh += ".new";
  // A stale new file (or a link left in its name) is removed, and the new one is created afresh,
  // never through a link: whatever lies in the folder cannot redirect the write elsewhere.
  std::error_code stale;
  if (fs::is_directory(fs::symlink_status(fresh, stale))) failFromErrno(name, EISDIR);
  fs::remove(fresh, stale);
  Descriptor out(::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (out.fd < 0) failFromErrno(name, errno);
  try {
    struct stat st {};
    if (old >= 0 && ::fstat(old, &st) == 0) ::fchmod(out.fd, st.st_mode & 07777);  // keep its mode
    writeAll(name, out.fd, records.data(), records.size());
    if (old >= 0) {
      char chunk[65536];
      off_t at = static_cast<off_t>(kFileSize);
      for (std::size_t n; (n = readAt(name, old, chunk, sizeof chunk, at)) > 0;) {
        writeAll(name, out.fd, chunk, n);
        at += static_cast<off_t>(n);
      }
    }
    if (::fsync(out.fd) != 0) failFromErrno(name, errno);
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0) failFromErrno(name, errno);
    std::error_code ec;
    fs::rename(fresh, target, ec);
    if (ec) fail(name, ec.message());
  } catch (...) {
    std::error_code ignored;
    fs::remove(fresh, ignored);
    throw;
  }
  syncFolderOf(name, target);
}

}  // namespace

std::string scrambleText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const int code = static_cast<unsigned char>(c);
    if (code + kScrambleOffset <= 255) c = static_cast<char>(code + kScrambleOffset);
  }
  return out;
}

std::string unscrambleText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const int code = static_cast<unsigned char>(c);
    if (code - kScrambleOffset >= 1) c = static_cast<char>(code - kScrambleOffset);
  }
  return out;
}

void mergeScoreFile(Game& game) {
  const fs::path name = resolveDataFile(kScoreFileName);
  const fs::path target = followLinks(name);
  const Descriptor old(openExisting(name, target));
  const std::string bytes = readRecords(name, old.fd);
  for (std::size_t r = 0; r < game.scores.rows.size(); ++r) {
    HighScoreRow& row = game.scores.rows[r];
    const std::string_view nameRecord(bytes.data() + (2 * r) * kRecordSize, kRecordSize);
    const std::string_view scoreRecord(bytes.data() + (2 * r + 1) * kRecordSize, kRecordSize);
    if (nameRecord[0] != '\0') row.name = unscrambleText(nameRecord);
    if (scoreRecord[0] != '\0') row.score = unscrambleText(scoreRecord);
  }
  replaceRecords(name, target, old.fd, recordsOf(game.scores));
}

bool saveScoreFile(Game& game) {
  try {
    const fs::path name = resolveDataFile(kScoreFileName);
    const fs::path target = followLinks(name);
    // Opened for reading and writing as the merge does; no record is read.
    const Descriptor old(openExisting(name, target));
    replaceRecords(name, target, old.fd, recordsOf(game.scores));
    return true;
  } catch (const std::exception& e) {
    game.screen.reportError(std::string("moldrake: ") + e.what());
    return false;
  }
}
