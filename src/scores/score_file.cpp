#include "scores/score_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "core/game.h"
#include "platform/data_file.h"

namespace {

constexpr std::size_t kRecordSize = kScoreRecordSize;
constexpr std::size_t kFileSize = kRecordSize * kScoreRecordCount;

// A failure of the score file, worded "scores.dat: <the system's reason>".
[[noreturn]] void fail(const std::filesystem::path& file, const std::string& reason) {
  throw std::runtime_error(file.filename().string() + ": " + reason);
}

[[noreturn]] void failFromErrno(const std::filesystem::path& file, int error) {
  fail(file, std::strerror(error));
}

// Closes the file on every path out.
struct FileCloser {
  std::FILE* file;
  ~FileCloser() {
    if (file) std::fclose(file);
  }
};

// Opens the file as it stands for reading and writing, so that one the game may not change fails
// before anything is written; null when there is no such file yet.
std::FILE* openExisting(const std::filesystem::path& file) {
  errno = 0;
  std::FILE* handle = std::fopen(file.c_str(), "r+b");
  if (!handle && errno != ENOENT) failFromErrno(file, errno);
  return handle;
}

// The 200 bytes of the file; bytes past its end read as 0, so a missing file reads as ten empty
// records.
std::string readRecords(const std::filesystem::path& file) {
  std::string bytes(kFileSize, '\0');
  FileCloser in{openExisting(file)};
  if (!in.file) return bytes;
  errno = 0;
  const std::size_t got = std::fread(bytes.data(), 1, kFileSize, in.file);
  if (got < kFileSize && std::ferror(in.file)) failFromErrno(file, errno);
  return bytes;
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

// Writes the ten records to a new file beside the old one and renames it into the old one's
// place: the file on disk is always the whole old table or the whole new one.
void replaceRecords(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::path fresh = file;
  fresh += ".new";
  // A stale new file (or a link left in its name) is removed, and the new one is created afresh,
  // never through a link: whatever lies in the folder cannot redirect the write elsewhere.
  std::error_code stale;
  if (std::filesystem::is_directory(std::filesystem::symlink_status(fresh, stale))) {
    failFromErrno(file, EISDIR);
  }
  std::filesystem::remove(fresh, stale);
  errno = 0;
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
  if (fd < 0) failFromErrno(file, errno);
  std::FILE* out = ::fdopen(fd, "wb");
  if (!out) {
    const int error = errno;
    ::close(fd);
    std::filesystem::remove(fresh, stale);
    failFromErrno(file, error);
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  int error = ok ? 0 : errno;
  if (ok && std::fflush(out) != 0) ok = false, error = errno;
  if (std::fclose(out) != 0 && ok) ok = false, error = errno;
  if (!ok) {
    std::error_code ignored;
    std::filesystem::remove(fresh, ignored);
    failFromErrno(file, error != 0 ? error : EIO);
  }
  std::error_code ec;
  const auto old = std::filesystem::symlink_status(file, ec);
  if (!ec && std::filesystem::is_regular_file(old)) {
    std::filesystem::permissions(fresh, old.permissions(), ec);  // keep the old file's mode
  }
  std::filesystem::rename(fresh, file, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(fresh, ignored);
    fail(file, ec.message());
  }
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
  const std::filesystem::path file = resolveDataFile(kScoreFileName);
  const std::string old = readRecords(file);
  for (std::size_t r = 0; r < game.scores.rows.size(); ++r) {
    HighScoreRow& row = game.scores.rows[r];
    const std::string_view name(old.data() + (2 * r) * kRecordSize, kRecordSize);
    const std::string_view score(old.data() + (2 * r + 1) * kRecordSize, kRecordSize);
    if (name[0] != '\0') row.name = unscrambleText(name);
    if (score[0] != '\0') row.score = unscrambleText(score);
  }
  replaceRecords(file, recordsOf(game.scores));
}

bool saveScoreFile(Game& game) {
  try {
    const std::filesystem::path file = resolveDataFile(kScoreFileName);
    // Opened for reading and writing as the merge does, but nothing is read.
    { FileCloser check{openExisting(file)}; }
    replaceRecords(file, recordsOf(game.scores));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
