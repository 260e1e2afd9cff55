#include "files/posix_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <string>
#include <system_error>
#include <utility>

#include "files/file_steps.h"

namespace {

namespace fs = std::filesystem;

using namespace filesteps;

// Where a link in the score file's place leads, so that the new table replaces the link's
// target and the link stays a link (a shared score file does not fork).
fs::path followLinks(const fs::path& name) {
  fs::path at = name;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(at, ec)) || ec) return at;
    const fs::path to = fs::read_symlink(at, ec);
    if (ec) refuse(ec.message());
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  refuseErrno(ELOOP);
}

// Makes a finished rename last through a power loss.
void syncFolderOf(const FileSystemCalls& sys, const fs::path& file) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) refuseErrno(errno);
  // Some file systems cannot sync a folder; the rename stands all the same.
  if (sys.fsync(dir.fd) != 0 && errno != EINVAL && errno != ENOTSUP) refuseErrno(errno);
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// How long the update sleeps between two tries of a lock another process holds. A signal ends
// the sleep early.
constexpr long kLockRetryNanos = 20'000'000;

using LockWait = PosixFiles::LockWait;

// Takes the file's lock, trying until `until` while another process holds it: false when the
// update is to go on unlocked (a file system without locks, a holder that outlasts the wait, or
// a wait that `stopWaiting` ended), which is said in one line unless the file system has no locks.
bool takeLock(int fd, std::chrono::steady_clock::time_point until, const LockWait& wait,
              const std::string& name) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    // A file system without locks: on as the game always went, unlocked.
    if (errno == ENOLCK || errno == ENOTSUP || errno == EOPNOTSUPP || errno == ENOSYS) return false;
    if (errno != EWOULDBLOCK) refuseErrno(errno);
    if (std::chrono::steady_clock::now() >= until || (wait.stopWaiting && wait.stopWaiting())) {
      sayGoingOnUnlocked(wait, name);
      return false;
    }
    const timespec pause{0, kLockRetryNanos};
    ::nanosleep(&pause, nullptr);
  }
}

// Opens the score file for reading and writing (made empty when missing, so that there is
// something to lock) and holds its lock until the descriptor is closed. Another copy may have
// renamed a new file into the name while this one waited: then the lock is on a file nobody
// reads any more, and the new one is opened.
int openLocked(const fs::path& target, const std::string& name, const LockWait& wait) {
  const auto until = std::chrono::steady_clock::now() + wait.limit;
  bool locking = true;  // until the update goes on unlocked
  for (;;) {
    Descriptor file(openRegular(target, O_RDWR | O_CREAT));
    if (locking) locking = takeLock(file.fd, until, wait, name);
    struct stat held {};
    struct stat named {};
    if (::fstat(file.fd, &held) != 0) refuseErrno(errno);
    if (::stat(target.c_str(), &named) == 0 && sameFile(held, named)) {
      const int fd = file.fd;
      file.fd = -1;
      return fd;
    }
  }
}

// Writes `bytes` to a new file beside the target, under a name of its own, and renames it into
// the target's place: the file on disk is always the whole old file or the whole new one. False,
// with nothing left behind, where that cannot be done without a loss: the folder takes no new
// file, or the new one cannot have the old one's owner and group.
bool replaceWhole(const FileSystemCalls& sys, const fs::path& target, const struct stat& old,
                  std::string_view bytes) {
  std::string fresh = target.string() + ".XXXXXX";
  // Made with O_EXCL under a name nobody has: never anyone's file, and never through a link.
  Descriptor out(::mkstemp(fresh.data()));
  if (out.fd < 0) {
    if (errno == EACCES || errno == EPERM || errno == EROFS) return false;
    refuseErrno(errno);
  }
  ::fcntl(out.fd, F_SETFD, FD_CLOEXEC);
  try {
    struct stat made {};
    if (::fstat(out.fd, &made) != 0) refuseErrno(errno);
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(out.fd, old.st_uid, old.st_gid) != 0) {
      ::unlink(fresh.c_str());
      return false;
    }
    if (::fchmod(out.fd, old.st_mode & 07777) != 0) refuseErrno(errno);  // after the owner
    writeAt(sys, out.fd, bytes, 0);
    if (sys.fsync(out.fd) != 0) refuseErrno(errno);
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0) refuseErrno(errno);
    if (sys.rename(fresh.c_str(), target.c_str()) != 0) refuseErrno(errno);
  } catch (...) {
    ::unlink(fresh.c_str());
    throw;
  }
  syncFolderOf(sys, target);
  return true;
}

// Under the file's lock: reads it, and writes update's bytes over its start, keeping what lies
// past them. Replaced whole where that keeps everything about the file (its other names, its
// owner and group); otherwise written in place, record by record, so nothing of the file is lost.
void updateLocked(const FileSystemCalls& sys, const fs::path& target, int fd,
                  const ScoreFileUpdate& update) {
  const std::string now = readFrom(sys, fd, 0);
  const std::string head = update(now);
  struct stat st {};
  if (::fstat(fd, &st) != 0) refuseErrno(errno);
  const std::string whole = head + now.substr(std::min(head.size(), now.size()));
  if (st.st_nlink == 1 && replaceWhole(sys, target, st, whole)) return;
  writeAt(sys, fd, head, 0);
  if (sys.fsync(fd) != 0) refuseErrno(errno);
}

// Makes a missing folder and its missing parents, private to the user as the XDG folders are.
void makeFolder(const fs::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return;
  fs::path at;
  for (const fs::path& part : folder) {
    at /= part;
    if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) refuseErrno(errno);
  }
}

}  // namespace

void filesteps::updateScoreFileLocked(const FileSystemCalls& sys, const fs::path& folder,
                                      const fs::path& entry, const PosixFiles::LockWait& wait,
                                      const ScoreFileUpdate& update) {
  makeFolder(folder);
  const fs::path target = followLinks(entry);
  const Descriptor file(openLocked(target, entryName(entry), wait));
  updateLocked(sys, target, file.fd, update);
}
