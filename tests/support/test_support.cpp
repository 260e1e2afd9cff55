/*
 * Gives the tests a ready machine on a virtual clock, the paths the build compiled in, and a few
 * file and signal helpers that hide platform differences. TestMachine chains its parts by
 * reference, from device to screen to game, and switches to graphics mode before a test touches
 * it.
 */
#include "support/test_support.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>

HeadlessDevice::Options TestMachine::options() {
  HeadlessDevice::Options o;
  // One hour is 3,600,000,000 microseconds, more than a 32-bit int holds, hence the LL.
  o.stopAtMicros = 3600LL * 1000000;
  return o;
}

TestMachine::TestMachine() : device(options()), screen(device), game(screen) {
  screen.setGraphicsMode();
}

std::filesystem::path sourceDir() {
  return MOLDRAKE_SOURCE_DIR;
}
std::filesystem::path simBinary() {
  return MOLDRAKE_SIM;
}

std::string readFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void ignoreBrokenPipes([[maybe_unused]] bool ignore) {
#if defined(SIGPIPE)
  // The setting holds for the whole process, so a test that turns it on should turn it off again.
  std::signal(SIGPIPE, ignore ? SIG_IGN : SIG_DFL);
#endif
}

void setLastWriteTime(const std::filesystem::path& path, std::filesystem::file_time_type at) {
#if defined(_WIN32)
  if (!std::filesystem::is_directory(path)) {
    std::filesystem::last_write_time(path, at);
    return;
  }
  // A FILETIME counts 100 ns since 1601.
  constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000;
  // Converts to 100 ns ticks, ten million a second: one second past 1970 becomes 10,000,000, and
  // the offset then moves it to the 1601 epoch.
  const auto since1970 =
      std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
          std::chrono::file_clock::to_sys(at).time_since_epoch());
  const auto ticks = static_cast<std::uint64_t>(since1970.count() + kTicksFrom1601To1970);
  FILETIME time{static_cast<DWORD>(ticks & 0xffffffffu), static_cast<DWORD>(ticks >> 32)};
  // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
  const HANDLE folder = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // The two null pointers leave the creation and access times as they are.
  const bool set = folder != INVALID_HANDLE_VALUE && SetFileTime(folder, nullptr, nullptr, &time);
  if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
  if (!set) {
    throw std::filesystem::filesystem_error(
        "cannot set the folder's time", path,
        std::error_code(static_cast<int>(GetLastError()), std::system_category()));
  }
#else
  std::filesystem::last_write_time(path, at);
#endif
}
