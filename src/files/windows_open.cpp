// Opening a data file, a tape or the score file on Windows: a regular file only, through the
// wide calls, and always binary (text mode would stop reading at byte 0x1A and drop the CR of
// every CRLF).
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "files/data_file.h"

namespace {

// 0 for a regular file, else why it is refused.
int refusal(unsigned short mode) {
  if (S_ISREG(mode)) return 0;
  return S_ISDIR(mode) ? EISDIR : kNotRegularFile;
}

}  // namespace

int openRegularFile(const std::filesystem::path& path, int accessFlags, int& error) {
  struct _stat64 st {};
  if (::_wstat64(path.c_str(), &st) != 0) {
    error = errno;
    if (error != ENOENT || (accessFlags & O_CREAT) == 0) return -1;
  } else if ((error = refusal(st.st_mode)) != 0) {
    return -1;
  } else if ((accessFlags & (O_WRONLY | O_RDWR)) != 0 && (st.st_mode & _S_IWRITE) == 0) {
    // Windows refuses to write a read-only file; said here too, where Wine runs as root.
    error = EACCES;
    return -1;
  }
  const int fd =
      ::_wopen(path.c_str(), accessFlags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  error = 0;
  if (::_fstat64(fd, &st) != 0 || (error = refusal(st.st_mode)) != 0) {
    if (error == 0) error = errno;
    ::_close(fd);
    return -1;
  }
  return fd;
}
