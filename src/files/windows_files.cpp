// The score file's locked update on Windows. Windows replaces no file that is held open, so the
// lock is kept on a file of its own beside the table (scores.dat.lock, LockFileEx), and the
// table is closed before the new one is moved into its name (MoveFileExW). Where the new file
// cannot be made or moved in, the records are written in place, as on POSIX.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>

#include "files/file_steps.h"
#include "files/posix_files.h"
#include "files/utf8_path.h"

namespace {

namespace fs = std::filesystem;

using namespace filesteps;

// How long the update sleeps between two tries of a lock another process holds.
constexpr DWORD kLockRetryMillis = 20;

// Holds the lock file's lock while it lives; holds nothing when the update goes on unlocked.
class ScoreLock {
 public:
  ScoreLock(const fs::path& table, const std::string& name, const PosixFiles::LockWait& wait) {
    fs::path file = table;
    file += ".lock";
    handle_ = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A folder that takes no new file: on unlocked, as on a file system without locks.
    if (handle_ == INVALID_HANDLE_VALUE) return;
    const auto until = std::chrono::steady_clock::now() + wait.limit;
    for (;;) {
      OVERLAPPED whole{};
      if (::LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                       &whole)) {
        locked_ = true;
        return;
      }
      const DWORD error = ::GetLastError();
      if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) return;
      if (std::chrono::steady_clock::now() >= until || (wait.stopWaiting && wait.stopWaiting())) {
        sayGoingOnUnlocked(wait, name);
        return;
      }
      ::Sleep(kLockRetryMillis);
    }
  }
  ~ScoreLock() {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    if (locked_) {
      OVERLAPPED whole{};
      ::UnlockFileEx(handle_, 0, 1, 0, &whole);
    }
    ::CloseHandle(handle_);
  }
  ScoreLock(const ScoreLock&) = delete;
  ScoreLock& operator=(const ScoreLock&) = delete;

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool locked_ = false;
};

// How many names the file has.
DWORD linksOf(int fd) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), &info)) {
    refuseErrno(EIO);
  }
  return info.nNumberOfLinks;
}

// A new file beside the target under a name nobody has (made with O_EXCL); -1 when the folder
// takes no new file.
int makeFresh(const fs::path& target, std::string& fresh) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned long long seed = ::GetTickCount64() * 2654435761u + ::GetCurrentProcessId();
  for (int tries = 0; tries < 100; ++tries) {
    fresh = target.string() + ".";
    for (int i = 0; i < 6; ++i, seed /= 36) fresh += kLetters[seed % 36];
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    const int fd =
        ::_wopen(pathFromUtf8(fresh).c_str(), O_RDWR | O_CREAT | O_EXCL | _O_BINARY | _O_NOINHERIT,
                 _S_IREAD | _S_IWRITE);
    if (fd >= 0) return fd;
    if (errno == EACCES || errno == EPERM || errno == EROFS) return -1;
    if (errno != EEXIST) refuseErrno(errno);
  }
  refuseErrno(EEXIST);
}

// Writes `bytes` to a new file beside the target and moves it into the target's place: the file
// on disk is always the whole old file or the whole new one. False, with nothing left behind,
// where the folder takes no new file or the target cannot be replaced (another program holds it
// open).
bool replaceWhole(const FileSystemCalls& sys, const fs::path& target, std::string_view bytes) {
  std::string fresh;
  Descriptor out(makeFresh(target, fresh));
  if (out.fd < 0) return false;
  const fs::path made = pathFromUtf8(fresh);
  try {
    writeAt(sys, out.fd, bytes, 0);
    if (sys.fsync(out.fd) != 0) refuseErrno(errno);
    const int fd = out.fd;
    out.fd = -1;
    if (::_close(fd) != 0) refuseErrno(errno);
    if (sys.rename(fresh.c_str(), target.string().c_str()) != 0) {
      if (errno != EACCES) refuseErrno(errno);
      ::_wremove(made.c_str());
      return false;
    }
  } catch (...) {
    ::_wremove(made.c_str());
    throw;
  }
  return true;
}

// Under the lock file's lock: reads the table, and writes update's bytes over its start, keeping
// what lies past them. Replaced whole where the table has one name; otherwise, or where it cannot
// be replaced, written in place, so nothing of the file is lost.
void updateLocked(const FileSystemCalls& sys, const fs::path& target,
                  const ScoreFileUpdate& update) {
  std::string now;
  DWORD links = 0;
  {
    const Descriptor file(openRegular(target, O_RDWR | O_CREAT));
    now = readFrom(sys, file.fd, 0);
    links = linksOf(file.fd);
  }  // closed, so that it can be replaced
  const std::string head = update(now);
  const std::string whole = head + now.substr(std::min(head.size(), now.size()));
  if (links == 1 && replaceWhole(sys, target, whole)) return;
  const Descriptor file(openRegular(target, O_RDWR));
  writeAt(sys, file.fd, head, 0);
  if (sys.fsync(file.fd) != 0) refuseErrno(errno);
}

// Makes a missing folder and its missing parents.
void makeFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) refuse(ec.message());
}

}  // namespace

void filesteps::updateScoreFileLocked(const FileSystemCalls& sys, const fs::path& folder,
                                      const fs::path& entry, const PosixFiles::LockWait& wait,
                                      const ScoreFileUpdate& update) {
  makeFolder(folder);
  const ScoreLock lock(entry, entryName(entry), wait);
  updateLocked(sys, entry, update);
}
