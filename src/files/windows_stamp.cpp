/*
 * Opens a path only to ask about it, and fills a FileStamp from two queries on that one handle, so
 * that both describe the same file even if the name moves meanwhile.
 */
#include <windows.h>

#include "files/file_stamp.h"

namespace {

// A FILETIME counts tenths of a microsecond.
constexpr std::int64_t kNanosPerTick = 100;

std::int64_t nanosOf(LARGE_INTEGER ticks) {
  return static_cast<std::int64_t>(ticks.QuadPart) * kNanosPerTick;
}

std::int64_t nanosOf(FILETIME time) {
  LARGE_INTEGER ticks;
  // Copied half by half: a FILETIME need not be aligned as a 64-bit integer is.
  ticks.LowPart = time.dwLowDateTime;
  ticks.HighPart = static_cast<LONG>(time.dwHighDateTime);
  return nanosOf(ticks);
}

}  // namespace

bool stampOf(const std::filesystem::path& path, FileStamp& stamp) {
  // No access asked, and backup semantics, so that a folder opens too.
  const HANDLE handle =
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  // Asked for besides info because only this structure has the change time.
  FILE_BASIC_INFO times{};
  const bool known =
      ::GetFileInformationByHandle(handle, &info) != 0 &&
      ::GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times) != 0;
  ::CloseHandle(handle);
  // Looked at after the handle is closed, so a failed query leaks nothing and leaves the caller's
  // stamp untouched.
  if (!known) return false;
  stamp.device = info.dwVolumeSerialNumber;
  // Widened before the shift, since a DWORD has only 32 bits: high 1 and low 2 give 0x100000002.
  stamp.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                         info.nFileSizeLow);
  stamp.modifiedNanos = nanosOf(times.LastWriteTime);
  stamp.changedNanos = nanosOf(times.ChangeTime);
  return true;
}

std::int64_t stampClockNanos() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  return nanosOf(now);
}
