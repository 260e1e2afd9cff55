/*
 * Prepares folders for child processes, starts them with fork and exec, and collects their ends. A
 * test makes a folder, starts the game in it, waits with a bound, then reads the output files left
 * there. The process ids handed out belong to the caller, who must reap each one through
 * waitBounded or endProcess.
 */
#include "child_processes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

fs::path gameFolder(const std::string& prefix) {
  std::random_device random;
  const fs::path dir = fs::temp_directory_path() / (prefix + "-" + std::to_string(random()));
  fs::create_directory(dir);
  for (const char* name : {"BLOCKS.PIC", "SCREEN.PIC", "FONT.DAT", "INSTRUCT.PIC"}) {
    fs::copy_file(fs::path(MOLDRAKE_SOURCE_DIR) / "data" / name, dir / name);
  }
  return dir;
}

void becomeGameProcess(const fs::path& dir) {
  // A shell's background job starts with SIGINT ignored; a terminal's foreground job does not.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
  // _exit skips the exit handlers and stdio buffers copied from the test process by fork. The
  // change of folder comes first because the output names below are relative.
  if (chdir(dir.c_str()) != 0) _exit(100);
  const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The window file stays in the test's folder.
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
}

pid_t startGame(const fs::path& dir) {
  const pid_t pid = fork();
  // The parent leaves here, also with -1 when fork fails; only the child goes on.
  if (pid != 0) return pid;
  becomeGameProcess(dir);
  execl(MOLDRAKE_GAME, MOLDRAKE_GAME, static_cast<char*>(nullptr));
  _exit(101);
}

std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int waitBounded(pid_t pid, std::chrono::seconds bound) {
  // The child's end is waited on itself: its pidfd becomes readable when it ends.
  const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidFd < 0) return -1;
  pollfd ended{pidFd, POLLIN, 0};
  // The deadline is fixed once, so a retry after a signal waits only for the rest: with a bound of
  // 5 s interrupted at 2 s, the next poll gets about 3000 ms.
  const auto until = std::chrono::steady_clock::now() + bound;
  int ready = 0;
  do {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    // Time used up counts as a timeout without polling, since a negative timeout would make poll
    // wait forever.
    ready = left.count() > 0 ? poll(&ended, 1, static_cast<int>(left.count())) : 0;
  } while (ready < 0 && errno == EINTR);
  close(pidFd);
  int status = 0;
  if (ready == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  waitpid(pid, &status, 0);
  // A child ended by SIGTERM (15) gives 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string startXServer(const std::string& screen, pid_t& server) {
  server = -1;
  if (access("/usr/bin/Xvfb", X_OK) != 0) return "";
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "";
  server = fork();
  if (server == 0) {
    close(pipeFds[0]);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    const std::string fd = std::to_string(pipeFds[1]);
    execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
          "-nolisten", "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's write end closed, the read below meets end of file if the server ends
  // without writing, instead of blocking forever.
  close(pipeFds[1]);
  // Xvfb writes its display number once it listens.
  std::string number;
  char c;
  while (read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipeFds[0]);
  return number.empty() ? "" : ":" + number;
}

void endProcess(pid_t& pid) {
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  // A second call then does nothing, rather than signalling a number the system may have reused.
  pid = -1;
}
