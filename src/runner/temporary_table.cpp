#include "runner/temporary_table.h"

#if defined(_WIN32)

#include <windows.h>

#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace runner {

namespace {

// Ctrl+C, Ctrl+Break and a closed console end the process without a signal; Windows calls the
// console's handlers on a thread of their own, where the folder is removed as at the end.
std::mutex heldLock;
fs::path heldFolder;

BOOL WINAPI onConsoleEnd(DWORD) {
  {
    const std::lock_guard<std::mutex> lock(heldLock);
    std::error_code ignored;
    if (!heldFolder.empty()) fs::remove_all(heldFolder, ignored);
  }
  return FALSE;  // then the end as it was meant
}

}  // namespace

TemporaryTable::TemporaryTable(const fs::path& folder) : folder_(folder) {
  const std::lock_guard<std::mutex> lock(heldLock);
  if (!heldFolder.empty()) return;  // then only the end removes it
  heldFolder = folder;
  handling_ = SetConsoleCtrlHandler(onConsoleEnd, TRUE) != 0;
  if (!handling_) heldFolder.clear();
}

TemporaryTable::~TemporaryTable() {
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
  if (!handling_) return;
  SetConsoleCtrlHandler(onConsoleEnd, FALSE);
  const std::lock_guard<std::mutex> lock(heldLock);
  heldFolder.clear();
}

}  // namespace runner

#else

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace runner {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What a signal handler may reach: set before the handlers, cleared after them.
int folderFd = -1;
char folderPath[4096];
struct sigaction before[std::size(kSignals)];
bool caught[std::size(kSignals)];

// Empties the folder and removes it with calls a signal handler may make: the folder's entries
// are read with the raw getdents64, since readdir is not safe there. The table's half-written
// new file (scores.dat.XXXXXX) goes too.
void removeFromHandler() {
  struct Entry {
    unsigned long long ino;
    long long off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
  };
  alignas(8) char buffer[4096];
  for (;;) {
    const long got = ::syscall(SYS_getdents64, folderFd, buffer, sizeof buffer);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
      const char* name = buffer + at + offsetof(Entry, name);
      if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
        ::unlinkat(folderFd, name, 0);
      at += entry->reclen;
    }
  }
  ::rmdir(folderPath);
}

void onSignal(int signal) {
  removeFromHandler();
  // Then the signal as it was meant: the process ends by it.
  struct sigaction deflt {};
  deflt.sa_handler = SIG_DFL;
  ::sigaction(signal, &deflt, nullptr);
  ::raise(signal);
}

}  // namespace

TemporaryTable::TemporaryTable(const fs::path& folder) : folder_(folder) {
  const std::string path = folder.string();
  if (folderFd >= 0 || path.size() >= sizeof folderPath) return;  // then only the end removes it
  std::memcpy(folderPath, path.c_str(), path.size() + 1);
  folderFd = ::open(folderPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return;
  handling_ = true;
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : kSignals) sigaddset(&action.sa_mask, signal);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    caught[i] = ::sigaction(kSignals[i], nullptr, &before[i]) == 0 &&
                before[i].sa_handler == SIG_DFL && ::sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

TemporaryTable::~TemporaryTable() {
  // Removed before the handlers go: a signal meanwhile removes what is left.
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
  if (!handling_) return;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    if (caught[i]) ::sigaction(kSignals[i], &before[i], nullptr);
  }
  ::close(folderFd);
  folderFd = -1;
}

}  // namespace runner

#endif
