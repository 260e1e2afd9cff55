#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#if !defined(_WIN32)
#include <poll.h>
#include <sys/types.h>
#endif

// Waiting on what a test can observe (a descriptor readable, a file changed, a process ended)
// up to a deadline. The deadline only bounds the wait: nothing here wakes on a timer step.

using Deadline = std::chrono::steady_clock::time_point;

inline Deadline deadlineIn(std::chrono::milliseconds span) {
  return std::chrono::steady_clock::now() + span;
}

#if !defined(_WIN32)
// inotify and pidfds: Linux's only (condition_wait.cpp is not built for Windows).

// poll(2) on `fds` until one is ready or the deadline passes, restarted after a signal. poll's
// answer: above 0 some are ready, 0 the deadline passed, below 0 an error.
int pollUntil(pollfd* fds, nfds_t count, Deadline until);

// The changes to one file: made, written, closed after writing, moved in or out. The folder is
// watched, so the file need not exist yet (where the folder cannot be read, the file itself is);
// the watch is set up when constructed, so a change after that and before a wait is not missed.
class FileChanges {
 public:
  explicit FileChanges(const std::filesystem::path& file);
  ~FileChanges();
  FileChanges(const FileChanges&) = delete;
  FileChanges& operator=(const FileChanges&) = delete;

  bool ok() const { return fd_ >= 0; }
  // Readable when events are queued; for a poll beside other descriptors.
  int fd() const { return fd_; }
  // Takes the queued events: whether one of them was about the file.
  bool take();
  // Waits for a change to the file: false when the deadline passed first.
  bool wait(Deadline until);

 private:
  int fd_ = -1;
  std::string name_;
};

// A descriptor that becomes readable when the process ends (its pidfd); -1 when it cannot be
// had. Its end is still to be collected with waitpid by its parent.
int processEndFd(pid_t pid);

// Waits until the file exists: false when the deadline passed first.
bool waitUntilExists(const std::filesystem::path& file, Deadline until);

#endif
