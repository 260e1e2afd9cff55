/*
 * Finds a data file by name whatever its letter case, and opens it only if it is a regular file.
 * resolveDataFile turns the name into a path for openRegularFile, which checks the file's type
 * before and after opening and reports a failure as a code that openFailureText puts into words.
 */
#include "files/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Only A to Z change, by 32: 'F' (70) becomes 'f' (102). Other bytes stay as they are, whatever
// the locale.
char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

// 0 for a regular file, else why it is refused.
int refusal(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return 0;
  return S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
}

}  // namespace

std::filesystem::path resolveDataFile(const std::filesystem::path& folder, std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos ||
      name.find('\\') != std::string_view::npos || name == "." || name == "..") {
    throw std::invalid_argument("not a plain file name: " + std::string(name));
  }
  std::string best;
  // With ec, a folder that cannot be opened gives an empty loop instead of an exception.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string entryName = entry.path().filename().string();
    if (equalIgnoringAsciiCase(entryName, name) && (best.empty() || entryName < best)) {
      best = std::move(entryName);
    }
  }
  // A folder that cannot be listed can still hold the name as it is spelt.
  std::filesystem::path entry(best.empty() ? std::string(name) : best);
  return folder == "." ? entry : folder / entry;
}

std::string openFailureText(int error) {
  return error == kNotRegularFile ? "not a regular file" : std::strerror(error);
}

int openRegularFile(const std::filesystem::path& path, int accessFlags, int& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = errno;
    // A missing file passes only with O_CREAT, for open to make it.
    if (error != ENOENT || (accessFlags & O_CREAT) == 0) return -1;
  } else if ((error = refusal(st)) != 0) {
    return -1;
  }
  // Non-blocking, in case the name changed into a FIFO since the look.
  const int fd = ::open(path.c_str(), accessFlags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  error = 0;
  if (::fstat(fd, &st) != 0 || (error = refusal(st)) != 0) {
    // error is still 0 only when fstat itself failed; errno is taken before close can change it.
    if (error == 0) error = errno;
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}
