// Opening a data file, a tape or the score file on POSIX: a regular file only, never waiting.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/data_file.h"

namespace {

// 0 for a regular file, else why it is refused.
int refusal(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return 0;
  return S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
}

}  // namespace

int openRegularFile(const std::filesystem::path& path, int accessFlags, int& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = errno;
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
    if (error == 0) error = errno;
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}
