// moldrake-test-await: the tests' shell scripts wait on a condition with it, never on a sleep.
//   moldrake-test-await SECONDS FILE COMMAND [ARG...]
//     runs COMMAND, and again after each change to FILE, until it succeeds;
//   moldrake-test-await SECONDS --end PID
//     waits for the process PID to end.
// Exits 0 once the condition holds, 1 when SECONDS passed first, 2 on wrong use.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "support/condition_wait.h"

namespace {

bool succeeds(char** command) {
  const pid_t child = fork();
  if (child == 0) {
    execvp(command[0], command);
    _exit(127);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

int awaitCommand(Deadline until, const char* file, char** command) {
  FileChanges changes(file);
  if (!changes.ok()) {
    std::cerr << "moldrake-test-await: cannot watch " << file << '\n';
    return 2;
  }
  // Set up before the first try, so that no change between a try and the wait is missed.
  while (!succeeds(command)) {
    if (!changes.wait(until)) return 1;
  }
  return 0;
}

int awaitEnd(Deadline until, const char* pidText) {
  const int ended = processEndFd(static_cast<pid_t>(std::atoi(pidText)));
  if (ended < 0 && errno == ESRCH) return 0;  // already gone
  if (ended < 0) {
    std::cerr << "moldrake-test-await: cannot watch process " << pidText << '\n';
    return 2;
  }
  pollfd end{ended, POLLIN, 0};
  const int ready = pollUntil(&end, 1, until);
  close(ended);
  return ready > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: moldrake-test-await SECONDS FILE COMMAND [ARG...]\n"
                 "       moldrake-test-await SECONDS --end PID\n";
    return 2;
  }
  const Deadline until = deadlineIn(std::chrono::seconds(std::atoi(argv[1])));
  const int result = std::string(argv[2]) == "--end" ? awaitEnd(until, argv[3])
                                                     : awaitCommand(until, argv[2], argv + 3);
  if (result == 1) std::cerr << "moldrake-test-await: " << argv[1] << " s passed first\n";
  return result;
}
