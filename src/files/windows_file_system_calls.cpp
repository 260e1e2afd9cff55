// The score file's system calls on Windows: reads and writes at an offset through the file's
// handle, _commit for fsync, and MoveFileExW for the rename, which Windows' rename cannot do
// over an existing file.
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "files/file_system_calls.h"
#include "files/utf8_path.h"
#include "files/windows_text.h"

namespace {

// The largest piece one ReadFile or WriteFile takes.
constexpr std::size_t kLargestPiece = 1u << 30;

OVERLAPPED at(off_t offset) {
  OVERLAPPED where{};
  const auto position = static_cast<unsigned long long>(offset);
  where.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(position >> 32);
  return where;
}

HANDLE handleOf(int fd) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

ssize_t failed(DWORD error) {
  errno = errnoFromWindows(error);
  return -1;
}

}  // namespace

ssize_t FileSystemCalls::pread(int fd, void* buffer, std::size_t size, off_t offset) const {
  OVERLAPPED where = at(offset);
  DWORD got = 0;
  const auto piece = static_cast<DWORD>(std::min(size, kLargestPiece));
  if (!::ReadFile(handleOf(fd), buffer, piece, &got, &where)) {
    const DWORD error = ::GetLastError();
    return error == ERROR_HANDLE_EOF ? 0 : failed(error);
  }
  return static_cast<ssize_t>(got);
}

ssize_t FileSystemCalls::pwrite(int fd, const void* bytes, std::size_t size, off_t offset) const {
  OVERLAPPED where = at(offset);
  DWORD put = 0;
  const auto piece = static_cast<DWORD>(std::min(size, kLargestPiece));
  if (!::WriteFile(handleOf(fd), bytes, piece, &put, &where)) return failed(::GetLastError());
  return static_cast<ssize_t>(put);
}

int FileSystemCalls::fsync(int fd) const {
  return ::_commit(fd);
}

int FileSystemCalls::rename(const char* from, const char* to) const {
  // Replaces the file in one step, and returns only once the move is on the disk.
  if (::MoveFileExW(pathFromUtf8(from).c_str(), pathFromUtf8(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  return static_cast<int>(failed(::GetLastError()));
}

const FileSystemCalls& FileSystemCalls::system() {
  static const FileSystemCalls calls;
  return calls;
}
