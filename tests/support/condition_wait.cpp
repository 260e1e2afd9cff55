/*
 * Waits on kernel events up to a deadline: poll carries each wait, inotify reports changes to a
 * file, and a pidfd reports the end of a process. A FileChanges queues events from its
 * construction; wait() polls its descriptor, and take() empties the queue and picks out what
 * concerns the file. Callers test their condition after constructing it and before each wait.
 */
#include "support/condition_wait.h"

#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int pollUntil(pollfd* fds, nfds_t count, Deadline until) {
  for (;;) {
    // Rounded up, so that 0.4 ms left polls for 1 ms; rounding down would give 0 and end the wait
    // early.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    const int ready = poll(fds, count, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (ready >= 0 || errno != EINTR) return ready;
  }
}

FileChanges::FileChanges(const std::filesystem::path& file) : name_(file.filename().string()) {
  fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd_ < 0) return;
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  constexpr std::uint32_t kChanges =
      IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;
  if (inotify_add_watch(fd_, folder.c_str(), kChanges) >= 0) return;
  // A folder the test has made unreadable: the file itself, when it is there, still is.
  if (inotify_add_watch(fd_, file.c_str(), IN_MODIFY | IN_CLOSE_WRITE) >= 0) {
    // Events on a watched file itself carry no name, so an empty name_ tells take() to count each
    // one.
    name_.clear();
    return;
  }
  close(fd_);
  fd_ = -1;
}

FileChanges::~FileChanges() {
  if (fd_ >= 0) close(fd_);
}

bool FileChanges::take() {
  bool aboutTheFile = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got <= 0) return aboutTheFile;
    for (ssize_t at = 0; at < got;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      // After an overflow any change may have been dropped: it counts as one to look at.
      if (name_.empty() || (event.mask & IN_Q_OVERFLOW) != 0 || (event.len > 0 && name_ == name)) {
        aboutTheFile = true;
      }
      // event.len covers the name with its padding, so this lands on the next record.
      at += static_cast<ssize_t>(sizeof event + event.len);
    }
  }
}

bool FileChanges::wait(Deadline until) {
  pollfd changed{fd_, POLLIN, 0};
  while (pollUntil(&changed, 1, until) > 0) {
    if (take()) return true;
  }
  return false;
}

int processEndFd(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

bool waitUntilExists(const std::filesystem::path& file, Deadline until) {
  FileChanges changes(file);
  while (!std::filesystem::exists(file)) {
    if (!changes.wait(until)) return std::filesystem::exists(file);
  }
  return true;
}
