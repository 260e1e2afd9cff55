#include "support/lock_holder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

LockHolder::LockHolder(const std::filesystem::path& file) {
  if (access("/usr/bin/flock", X_OK) != 0) return;
  int ready[2];
  int hold[2];
  // Close-on-exec, so that no other child of the test keeps the holder's input open.
  if (pipe2(ready, O_CLOEXEC) != 0) return;
  if (pipe2(hold, O_CLOEXEC) != 0) {
    close(ready[0]);
    close(ready[1]);
    return;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    close(ready[0]);
    close(hold[1]);
    dup2(ready[1], STDOUT_FILENO);
    dup2(hold[0], STDIN_FILENO);
    close(ready[1]);
    close(hold[0]);
    // The command runs once the lock is held, says so, and keeps it until its input ends.
    execl("/usr/bin/flock", "flock", file.c_str(), "sh", "-c", "echo held; exec cat >/dev/null",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  close(hold[0]);
  if (pid < 0) {
    close(ready[0]);
    close(hold[1]);
    return;
  }
  pid_ = pid;
  release_ = hold[1];
  char said[8];
  ssize_t got = 0;
  pollfd readable{ready[0], POLLIN, 0};
  while (poll(&readable, 1, 30000) < 0 && errno == EINTR) {
  }
  if ((readable.revents & POLLIN) != 0) got = read(ready[0], said, sizeof said);
  close(ready[0]);
  if (got <= 0) {
    close(release_);
    release_ = -1;
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

LockHolder::~LockHolder() {
  if (pid_ <= 0) return;
  close(release_);  // its input ends: the holder lets go
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

bool LockHolder::stillHolding() const {
  return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0;
}
