#include "support/lock_holder.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

LockHolder::LockHolder(const std::filesystem::path& file) {
  if (access("/usr/bin/flock", X_OK) != 0) return;
  int ready[2];
  if (pipe(ready) != 0) return;
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    close(ready[0]);
    dup2(ready[1], STDOUT_FILENO);
    close(ready[1]);
    // The command runs once the lock is held, and says so; the test ends it long before the
    // minute is up.
    execl("/usr/bin/flock", "flock", file.c_str(), "sh", "-c", "echo held; exec sleep 60",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  if (pid < 0) {
    close(ready[0]);
    return;
  }
  pid_ = pid;
  char said[8];
  ssize_t got = 0;
  pollfd readable{ready[0], POLLIN, 0};
  while (poll(&readable, 1, 30000) < 0 && errno == EINTR) {
  }
  if ((readable.revents & POLLIN) != 0) got = read(ready[0], said, sizeof said);
  close(ready[0]);
  if (got <= 0) {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

LockHolder::~LockHolder() {
  if (pid_ <= 0) return;
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

bool LockHolder::stillHolding() const {
  return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0;
}
